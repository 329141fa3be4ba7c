// The words of the embedding page itself, per language: the English text is the key and the
// fallback, as in the CGI's message catalogues (po/). "%s" takes the values given in order.
"use strict";

const OVELYN_WORDS = {
  de: {
    "Skip to the search field": "Zum Suchfeld springen",
    "Skip to the results": "Zu den Ergebnissen springen",
    "Colours": "Farben",
    "as the system": "wie das System",
    "light": "hell",
    "dark": "dunkel",
    "software packages": "Softwarepakete",
    "Site": "Website",
    "Latest builds": "Neueste Builds",
    "Browse files": "Dateien durchsuchen",
    "Language": "Sprache",
    "Search for packages": "Nach Paketen suchen",
    "Result pages": "Ergebnisseiten",
    "Result pages, below the results": "Ergebnisseiten, unter den Ergebnissen",
    "Table of files": "Dateitabelle",
    "Icons of the list": "Symbole der Liste",
    "new package: no parent repository has it": "neues Paket: kein übergeordnetes Repository hat es",
    "update of a parent repository's package: select the icon for the comparison, the builds and the latest changes":
      "Aktualisierung eines Pakets eines übergeordneten Repositorys: das Symbol auswählen für den Vergleich, die Builds und die letzten Änderungen",
    "warning: select the icon for what to check": "Warnung: das Symbol auswählen für das, was zu prüfen ist",
    "New package": "Neues Paket",
    "Update": "Aktualisierung",
    "Warning": "Warnung",
    "There is no package %s in %s.": "Es gibt kein Paket %s in %s.",
    "There is no package %s for %s in %s.": "Es gibt kein Paket %s für %s in %s.",
    "Check the name or search for it with the form above.":
      "Prüfen Sie den Namen oder suchen Sie mit dem Formular oben danach.",
    "The package database has no answer for this request.":
      "Die Paketdatenbank hat keine Antwort auf diese Anfrage.",
    "The package database could not be reached (%s).":
      "Die Paketdatenbank war nicht erreichbar (%s).",
    "The package database answered with an error (HTTP %s).":
      "Die Paketdatenbank antwortete mit einem Fehler (HTTP %s).",
    "The package database sent a reply that could not be read: %s":
      "Die Paketdatenbank sandte eine Antwort, die nicht gelesen werden konnte: %s",
    "The package database sent an unexpected reply (%s).":
      "Die Paketdatenbank sandte eine unerwartete Antwort (%s).",
    "The reply could not be shown (%s).": "Die Antwort konnte nicht angezeigt werden (%s).",
  },
  fr: {
    "Skip to the search field": "Aller au champ de recherche",
    "Skip to the results": "Aller aux résultats",
    "Colours": "Couleurs",
    "as the system": "comme le système",
    "light": "clair",
    "dark": "sombre",
    "software packages": "paquets logiciels",
    "Site": "Site",
    "Latest builds": "Dernières constructions",
    "Browse files": "Parcourir les fichiers",
    "Language": "Langue",
    "Search for packages": "Rechercher des paquets",
    "Result pages": "Pages de résultats",
    "Result pages, below the results": "Pages de résultats, sous les résultats",
    "Table of files": "Tableau des fichiers",
    "Icons of the list": "Icônes de la liste",
    "new package: no parent repository has it": "nouveau paquet : aucun dépôt parent ne l'a",
    "update of a parent repository's package: select the icon for the comparison, the builds and the latest changes":
      "mise à jour d'un paquet d'un dépôt parent : choisir l'icône pour la comparaison, les constructions et les dernières modifications",
    "warning: select the icon for what to check": "avertissement : choisir l'icône pour ce qu'il faut vérifier",
    "New package": "Nouveau paquet",
    "Update": "Mise à jour",
    "Warning": "Avertissement",
    "There is no package %s in %s.": "Il n'y a pas de paquet %s dans %s.",
    "There is no package %s for %s in %s.": "Il n'y a pas de paquet %s pour %s dans %s.",
    "Check the name or search for it with the form above.":
      "Vérifiez le nom ou cherchez-le avec le formulaire ci-dessus.",
    "The package database has no answer for this request.":
      "La base de paquets n'a pas de réponse à cette demande.",
    "The package database could not be reached (%s).":
      "La base de paquets n'a pas pu être jointe (%s).",
    "The package database answered with an error (HTTP %s).":
      "La base de paquets a répondu par une erreur (HTTP %s).",
    "The package database sent a reply that could not be read: %s":
      "La base de paquets a envoyé une réponse illisible : %s",
    "The package database sent an unexpected reply (%s).":
      "La base de paquets a envoyé une réponse inattendue (%s).",
    "The reply could not be shown (%s).": "La réponse n'a pas pu être affichée (%s).",
  },
};
