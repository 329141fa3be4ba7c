// The page script of the embedding page. ovelyn_request(text) asks the ovelyn CGI with the
// query string `text` and puts the pieces of its XML reply into the page: the page element
// into #queryreply, querystatus into #querystatus (and, when it holds page links, once more
// below the reply), queryform into #queryform and the first title into the heading and the
// window title. checkMinLength(text, n) lets the search field search as you type only once it
// holds n characters; Enter searches at any length. The CGI address is the data-cgi attribute
// of this script's element.
//
// Every view has an address of its own: the page's query string is the request of the view
// plus "lang=<language>", kept with the History API, so Back, Forward, reload and a pasted
// address show the same view. The language choice (#ovelyn-language) names for each language
// the locale the CGI is asked for; it defaults to the browser's languages.
//
// The search form's repository and architecture boxes keep the user's last choice (local
// storage) for the next visit, and only the repositories the CGI's configuration has are
// offered. After each move to another view the focus goes to the view's heading and the status
// line is announced. The colour scheme follows the system's, or the page's own switch
// (#ovelyn-theme, remembered).
"use strict";

const ovelynCgi = document.currentScript.dataset.cgi;
const OVELYN_TYPING_PAUSE_MS = 250; // a search as you type waits for this pause in typing
let ovelynLatestTicket = 0; // replies to requests overtaken by a newer one are dropped
let ovelynTypingTimer = null;
let ovelynTypedRequest = null; // the typed search last sent or waiting to be sent
let ovelynLanguage = "en";
let ovelynDetailCount = 0;
let ovelynRepositories = null; // the configured repositories' tags, once the CGI told them
const OVELYN_CHOICE_KEY = "ovelyn.choice"; // local storage: the boxes' last choice
const OVELYN_THEME_KEY = "ovelyn.theme"; // local storage: "light", "dark" or absent (the system's)
// The boxes whose choice is remembered: the repositories and the architectures of the form.
const OVELYN_CHOICE_BOXES = /^search_(?!sources$|files$)/;

class OvelynReplyError extends Error {}

// Sends `text` (a query string without "?") and shows the reply, or a readable error when the
// request fails or the reply cannot be read. Returns a promise that settles when it is shown.
// Called from a key stroke in the search field, it waits for a pause in typing (Enter sends at
// once) and returns nothing.
function ovelyn_request(text) {
  const request = ovelynPathSearch(ovelynWithout(String(text ?? ""), "lang"));
  const event = window.event;
  if (event?.type === "keyup" && event.target?.id === "query") {
    ovelynTyped(request, event.key === "Enter");
    return undefined;
  }
  // A link of a reply that points at the anchor "reply": the new view is its own address.
  if (event?.type === "click" && event.target?.closest?.("a[href^='#']")) event.preventDefault();
  return ovelynShow(request, "push");
}

// A search text that begins with "/" is a path, which the file lists answer: the request searches
// them (and the "files" box shows it) whether the box was ticked or not.
function ovelynPathSearch(request) {
  if (!ovelynValueOf(request, "query")?.startsWith("/")) return request;
  const box = document.getElementById("search_files");
  if (box) box.checked = true;
  return request.replace(/(^|&)search_files=false(?=&|$)/, "$1search_files=true");
}

// Whether the search field's text is long enough to search for as it is typed; Enter searches
// whatever it holds.
function checkMinLength(text, n) {
  return window.event?.key === "Enter" || String(text ?? "").length >= n;
}

// ---- Query strings: "key=value" pairs joined by "&", values kept percent-encoded.

function ovelynJoin(...parts) {
  return parts.filter(Boolean).join("&");
}

function ovelynWithout(text, key) {
  return text.split("&").filter((pair) => pair && pair.split("=")[0] !== key).join("&");
}

// The decoded value of `key` in `text`, or null.
function ovelynValueOf(text, key) {
  const pair = text.split("&").find((p) => p.split("=")[0] === key);
  if (pair === undefined) return null;
  const value = pair.slice(key.length + 1).replace(/\+/g, " ");
  try { return decodeURIComponent(value); } catch { return value; }
}

// The page's own address for the view of `request`.
function ovelynAddressOf(request) {
  return `${location.pathname}?${ovelynJoin(request, `lang=${ovelynLanguage}`)}`;
}

function ovelynRequestOfAddress() {
  return ovelynWithout(location.search.slice(1), "lang");
}

// ---- Languages

function ovelynLanguages() {
  return [...document.querySelectorAll("#ovelyn-language option")]
    .map((option) => ({ code: option.value, locale: option.dataset.locale ?? "" }));
}

// The offered language of a name such as "de", "de-AT" or "de_DE.UTF-8", or null.
function ovelynLanguageFor(name) {
  const primary = String(name ?? "").toLowerCase().split(/[-_.@]/)[0];
  return ovelynLanguages().find((language) => language.code === primary)?.code ?? null;
}

function ovelynLocale() {
  return ovelynLanguages().find((language) => language.code === ovelynLanguage)?.locale ?? "";
}

// The page's word for the English `text` in the chosen language, with "%s" filled in order.
function ovelynWord(text, ...values) {
  const words = typeof OVELYN_WORDS === "object" ? OVELYN_WORDS[ovelynLanguage] : undefined;
  let next = 0;
  return (words?.[text] ?? text).replace(/%s/g, () => String(values[next++] ?? ""));
}

function ovelynApplyLanguage(code) {
  ovelynLanguage = code;
  document.documentElement.lang = code;
  document.getElementById("ovelyn-language").value = code;
  for (const element of document.querySelectorAll("[data-words]")) {
    element.dataset.words ||= element.textContent.trim();
    element.textContent = ovelynWord(element.dataset.words);
  }
  for (const element of document.querySelectorAll("[data-words-label]"))
    element.setAttribute("aria-label", ovelynWord(element.dataset.wordsLabel));
}

function ovelynFirstLanguage() {
  const asked = ovelynValueOf(location.search.slice(1), "lang");
  for (const name of [asked, ...(navigator.languages ?? [navigator.language])]) {
    const code = name && ovelynLanguageFor(name);
    if (code) return code;
  }
  return ovelynLanguages()[0]?.code ?? "en";
}

// ---- Views and history

// Shows the view of `request` and records it in the history: "push" a new entry, "replace"
// the current one, "none" (Back and Forward, which have moved already). `withForm` asks for
// the search form as well, for a view the page has not shown before; `focus` moves the focus to
// the new view's heading once it is shown (a move within the page, not its first view).
function ovelynShow(request, history, { withForm = false, focus = history !== "replace" } = {}) {
  clearTimeout(ovelynTypingTimer);
  ovelynTypingTimer = null;
  ovelynTypedRequest = null;
  ovelynRemember(request, history, false);
  return ovelynSend(withForm ? ovelynJoin(request, "searchbox=true") : request,
                    { scrollToReply: history === "push", focus });
}

// A search typed into the field: sent after the pause, or at once on Enter. A key that left
// the text as it was (an arrow, Shift) sends nothing.
function ovelynTyped(request, now) {
  if (request === ovelynTypedRequest && !now) return;
  ovelynTypedRequest = request;
  clearTimeout(ovelynTypingTimer);
  const send = () => {
    ovelynTypingTimer = null;
    ovelynRemember(request, "push", true);
    ovelynSend(request);
  };
  if (now) send();
  else ovelynTypingTimer = setTimeout(send, OVELYN_TYPING_PAUSE_MS);
}

// One entry per view: a search typed on from a typed search replaces its entry.
function ovelynRemember(request, how, typed) {
  if (how === "none") return;
  const current = history.state;
  const state = { request, typed };
  if (how === "replace" || current?.request === request || (typed && current?.typed))
    history.replaceState(state, "", ovelynAddressOf(request));
  else
    history.pushState(state, "", ovelynAddressOf(request));
}

// ---- Requests and replies

function ovelynSend(request, { scrollToReply = false, focus = false } = {}) {
  const ticket = ++ovelynLatestTicket;
  const locale = ovelynLocale();
  // '#' would end the address; every other character is sent as written (the CGI decodes).
  const query = ovelynJoin(request, locale && `lang=${locale}`).replace(/#/g, "%23");
  const address = query ? `${ovelynCgi}?${query}` : ovelynCgi;
  document.body.setAttribute("aria-busy", "true");
  return fetch(address)
    .catch((fault) => {
      throw new OvelynReplyError(ovelynWord("The package database could not be reached (%s).", fault.message));
    })
    .then(async (response) => {
      const body = await response.text();
      if (!response.ok)
        throw new OvelynReplyError(ovelynWord("The package database answered with an error (HTTP %s).",
                                              `${response.status} ${response.statusText}`));
      return ovelynReadReply(body);
    })
    .then((reply) => {
      if (ticket !== ovelynLatestTicket) return;
      ovelynShowReply(reply, request);
      if (scrollToReply) ovelynScrollToReply();
      if (focus) ovelynFocusHeading();
    })
    .catch((fault) => { if (ticket === ovelynLatestTicket) ovelynShowError(fault); })
    .finally(() => { if (ticket === ovelynLatestTicket) document.body.removeAttribute("aria-busy"); });
}

// The HTML pieces of a reply envelope: { page, status, form, title }, each null when absent.
function ovelynReadReply(body) {
  const doc = new DOMParser().parseFromString(body, "application/xml");
  const fault = doc.getElementsByTagName("parsererror")[0];
  if (fault) {
    // Chromium puts the parser's words into a div of the parsererror element.
    const reason = (fault.querySelector("div") ?? fault).textContent.trim().split("\n")[0];
    throw new OvelynReplyError(ovelynWord("The package database sent a reply that could not be read: %s", reason));
  }
  const root = doc.documentElement;
  if (root.nodeName !== "ovelyn")
    throw new OvelynReplyError(ovelynWord("The package database sent an unexpected reply (%s).", `<${root.nodeName}>`));
  const reply = { page: null, status: null, form: null, title: null };
  for (const element of root.children) {
    const html = element.textContent;
    switch (element.nodeName) {
      case "querystatus": reply.status = html; break;
      case "queryform": reply.form = html; break;
      case "title": if (reply.title === null) reply.title = html; break;
      default: if (reply.page === null) reply.page = html;
    }
  }
  return reply;
}

function ovelynShowReply(reply, request) {
  document.getElementById("ovelyn-error").hidden = true;
  // A search sent from the form comes back without a form: the one being typed in stays.
  const form = document.getElementById("queryform");
  if (reply.form !== null) {
    form.innerHTML = reply.form;
    ovelynDressForm(form, request);
  }
  const page = document.getElementById("queryreply");
  if (reply.page === null && reply.form === null && reply.status === null)
    page.innerHTML = `<p class="ovelyn-notice">${ovelynEscape(ovelynWord("The package database has no answer for this request."))}</p>`;
  else if (reply.page !== null && !reply.page.trim() && ovelynValueOf(request, "package"))
    ovelynShowNotFound(page, request);
  else
    page.innerHTML = reply.page ?? "";
  ovelynDressReply(page);
  ovelynShowStatus(reply.status ?? "");
  const title = ovelynTextOf(reply.title ?? "");
  document.getElementById("replytitle").textContent = title;
  if (title) document.title = title;
  ovelynShowCanonical(request);
  ovelynAnnounce(ovelynTextOf(reply.status ?? "").replace(/\[.*$/s, "").trim() || title);
}

// A package page's canonical address is its document without scripts (format=html) under the
// CGI's address; the other views name none.
function ovelynShowCanonical(request) {
  let link = document.querySelector("link[rel=canonical]");
  if (!ovelynValueOf(request, "package")) {
    link?.remove();
    return;
  }
  if (!link) {
    link = document.createElement("link");
    link.rel = "canonical";
    document.head.append(link);
  }
  const view = ovelynWithout(ovelynWithout(request, "searchbox"), "format");
  link.href = `${ovelynCgi}?${ovelynJoin(view, "format=html")}`;
}

// The polite live region says what the new view holds: its status line, else its title.
function ovelynAnnounce(text) {
  const region = document.getElementById("ovelyn-announce");
  // The same words again are announced again only when the region changes.
  region.textContent = region.textContent === text ? `${text}\u00a0` : text;
}

// The heading of the view takes the focus (it is not in the tab order itself).
function ovelynFocusHeading() {
  const heading = document.getElementById("replytitle");
  const target = heading.textContent ? heading : document.getElementById("queryreply");
  target.tabIndex = -1;
  target.focus({ preventScroll: true });
}

// The status above the reply, and once more below it when it holds page links.
function ovelynShowStatus(html) {
  const top = document.getElementById("querystatus");
  const end = document.getElementById("querystatus-end");
  top.innerHTML = html;
  end.innerHTML = top.querySelector("a") ? html : "";
  for (const [status, name] of [[top, "Result pages"], [end, "Result pages, below the results"]]) {
    ovelynDressReply(status);
    if (status.querySelector("a")) {
      status.setAttribute("role", "navigation");
      status.setAttribute("aria-label", ovelynWord(name));
    } else {
      status.removeAttribute("role");
      status.removeAttribute("aria-label");
    }
  }
}

// A package page that found no package: a sentence, with the search form above it.
function ovelynShowNotFound(page, request) {
  const name = `“${ovelynValueOf(request, "package")}”`;
  const repository = ovelynValueOf(request, "repository") ?? "";
  const arch = ovelynValueOf(request, "arch");
  const sentence = arch === null
    ? ovelynWord("There is no package %s in %s.", name, repository)
    : ovelynWord("There is no package %s for %s in %s.", name, arch, repository);
  page.innerHTML = `<p class="ovelyn-notice ovelyn-not-found">${ovelynEscape(sentence)} ` +
    `${ovelynEscape(ovelynWord("Check the name or search for it with the form above."))}</p>`;
}

function ovelynScrollToReply() {
  const anchor = document.getElementById("reply");
  if (anchor.getBoundingClientRect().top < 0) anchor.scrollIntoView({ block: "start" });
}

// ---- What the page adds to the CGI's HTML: labels, text alternatives, reachable details,
// the icon legend, addresses for links, and scroll boxes for tables.

// Every box of the form gets its word as a label (which also makes the word a tap target),
// and the search field a label of its own.
function ovelynDressForm(form, request) {
  form.querySelector("#query")?.setAttribute("aria-label", ovelynWord("Search for packages"));
  ovelynRestoreChoice(form, request);
  for (const box of form.querySelectorAll("input[type=checkbox][id]")) {
    const text = box.nextSibling;
    if (text?.nodeType !== Node.TEXT_NODE) continue;
    const word = text.data.replace(/\u00a0/g, " ").trim();
    if (!word) continue;
    const label = document.createElement("label");
    box.replaceWith(label);
    label.append(box, word);
    text.data = "\u00a0";
  }
  ovelynHideUnknownRepositories(form);
}

// ---- The boxes' remembered choice and the configured repositories

function ovelynStoredChoice() {
  try {
    const choice = JSON.parse(localStorage.getItem(OVELYN_CHOICE_KEY) ?? "null");
    return choice && typeof choice === "object" ? choice : null;
  } catch { return null; }
}

// The boxes take the remembered choice, each whose key the request does not name itself (an
// address with its own switches shows them as they are).
function ovelynRestoreChoice(form, request) {
  const choice = ovelynStoredChoice();
  if (!choice) return;
  for (const box of form.querySelectorAll("input[type=checkbox][id]")) {
    if (!OVELYN_CHOICE_BOXES.test(box.id) || typeof choice[box.id] !== "boolean") continue;
    if (ovelynValueOf(request, box.id) === null) box.checked = choice[box.id];
  }
}

// Remembers the state of every repository and architecture box after one of them changed.
function ovelynStoreChoice(form) {
  const choice = {};
  for (const box of form.querySelectorAll("input[type=checkbox][id]"))
    if (OVELYN_CHOICE_BOXES.test(box.id)) choice[box.id] = box.checked;
  try { localStorage.setItem(OVELYN_CHOICE_KEY, JSON.stringify(choice)); } catch { /* storage off */ }
}

// Asks the CGI once which repositories its configuration has; the form offers only those.
function ovelynLoadRepositories() {
  return fetch(`${ovelynCgi}?format=json`)
    .then((response) => (response.ok ? response.json() : null))
    .then((reply) => {
      if (!Array.isArray(reply?.repositories)) return;
      ovelynRepositories = new Set(reply.repositories.map((repository) => repository.tag));
      ovelynHideUnknownRepositories(document.getElementById("queryform"));
    })
    .catch(() => { /* every box stays offered */ });
}

// A repository box of the form is hidden when the configuration has no such repository.
function ovelynHideUnknownRepositories(form) {
  if (!ovelynRepositories) return;
  for (const box of form.querySelectorAll("input[type=checkbox][id^='search_']")) {
    const tag = box.id.slice("search_".length);
    if (!/^(devel|orvale\d+)$/.test(tag)) continue; // the form's repository boxes
    (box.closest("label") ?? box).hidden = !ovelynRepositories.has(tag);
  }
}

const OVELYN_ICONS = {
  "pkg.png": { alt: "New package", legend: "new package: no parent repository has it" },
  "pkgup.png": { alt: "Update", legend: "update of a parent repository's package: select the icon for the comparison, the builds and the latest changes" },
  "warning-icon.png": { alt: "Warning", legend: "warning: select the icon for what to check" },
};

function ovelynIconOf(image) {
  const file = (image.getAttribute("src") ?? "").split("/").pop();
  return Object.hasOwn(OVELYN_ICONS, file) ? { file, ...OVELYN_ICONS[file] } : null;
}

function ovelynDressReply(container) {
  // The view's heading (#replytitle) is the page's one top heading: a package page's own
  // heading, which says the same, stays a line in bold.
  for (const heading of container.querySelectorAll("h1")) {
    const head = document.createElement("p");
    head.className = "ovelyn-package-head";
    head.append(...heading.childNodes);
    heading.replaceWith(head);
  }
  for (const image of container.querySelectorAll("img:not([alt])")) {
    const icon = ovelynIconOf(image);
    image.alt = icon ? ovelynWord(icon.alt) : ""; // favicons stand beside the package's name
  }
  ovelynAddLegend(container);
  for (const image of container.querySelectorAll("img.ovelynimg14[title]")) ovelynMakeDetail(image);
  for (const link of container.querySelectorAll("a")) ovelynGiveAddress(link);
  for (const table of container.querySelectorAll("table")) {
    const box = document.createElement("div");
    box.className = "ovelyn-scroll";
    box.tabIndex = 0; // a box that scrolls must be reachable by the keyboard
    box.setAttribute("role", "region");
    // A table with a caption (the versions of a package) is named by it.
    box.setAttribute("aria-label", table.caption?.textContent || ovelynWord("Table of files"));
    table.replaceWith(box);
    box.append(table);
  }
}

// The icons' meanings, above a list that shows them: one line per kind of icon present.
function ovelynAddLegend(container) {
  const shown = new Map();
  for (const image of container.querySelectorAll("img.ovelynimg14")) {
    const icon = ovelynIconOf(image);
    if (icon && !shown.has(icon.file)) shown.set(icon.file, { ...icon, src: image.getAttribute("src") });
  }
  if (shown.size === 0) return;
  const legend = document.createElement("section");
  legend.className = "ovelyn-legend";
  legend.setAttribute("aria-label", ovelynWord("Icons of the list"));
  const list = document.createElement("ul");
  for (const file of Object.keys(OVELYN_ICONS)) {
    const icon = shown.get(file);
    if (!icon) continue;
    const item = document.createElement("li");
    const image = document.createElement("img");
    Object.assign(image, { src: icon.src, alt: "", width: 14, height: 14, className: "ovelyn-legend-icon" });
    item.append(image, ` ${ovelynWord(icon.legend)}`);
    list.append(item);
  }
  legend.append(list);
  container.prepend(legend);
}

// An icon whose details were only a tooltip becomes a button that shows them below its row.
function ovelynMakeDetail(image) {
  const panel = document.createElement("div");
  panel.className = "ovelyn-detail";
  panel.id = `ovelyn-detail-${++ovelynDetailCount}`;
  panel.hidden = true;
  panel.textContent = image.title.trim();
  const button = document.createElement("button");
  button.type = "button";
  button.className = "ovelyn-icon";
  button.setAttribute("aria-expanded", "false");
  button.setAttribute("aria-controls", panel.id);
  image.replaceWith(button);
  button.append(image);
  let rowEnd = button.nextSibling;
  while (rowEnd && rowEnd.nodeName !== "BR") rowEnd = rowEnd.nextSibling;
  let before = rowEnd ?? button;
  while (before.nextSibling?.classList?.contains("ovelyn-detail")) before = before.nextSibling;
  before.after(panel);
}

function ovelynToggleDetail(button) {
  const panel = document.getElementById(button.getAttribute("aria-controls"));
  const open = button.getAttribute("aria-expanded") !== "true";
  button.setAttribute("aria-expanded", String(open));
  panel.hidden = !open;
}

// A link whose only target is a script call gets the address of its view, so that it can be
// opened in a new tab, copied or bookmarked; a plain click still shows it in place. So does a
// link that the CGI writes for a window of its own (the latest builds' package names, the
// compact rows): a plain click shows its view here, a modified click opens it elsewhere.
const OVELYN_CALL = /^\s*(?:javascript:)?\s*ovelyn_request\(\s*(["'])((?:\\.|(?!\1)[^\\])*)\1\s*\)\s*;?\s*$/;

// The text of a script string literal's inside: \xHH, \uHHHH and \<character> escapes.
function ovelynStringValue(literal) {
  return literal.replace(/\\(x[0-9a-fA-F]{2}|u[0-9a-fA-F]{4}|.)/g, (_, escape) =>
    escape.length > 1 ? String.fromCharCode(parseInt(escape.slice(1), 16)) : escape);
}

function ovelynGiveAddress(link) {
  if (link.dataset.request !== undefined) return;
  let request = null;
  const href = link.getAttribute("href") ?? "";
  if (link.target === "ovelyn") {
    link.removeAttribute("target");
    request = ovelynWithout(ovelynWithout(href.split("?")[1] ?? "", "lang"), "searchbox");
  }
  for (const call of [link.getAttribute("onclick"), href.startsWith("javascript:") ? ovelynDecoded(href) : null]) {
    if (request !== null) break;
    const match = OVELYN_CALL.exec(call ?? "");
    if (match) { request = ovelynStringValue(match[2]); break; }
  }
  if (request === null) return;
  link.removeAttribute("onclick");
  link.dataset.request = ovelynWithout(request, "lang");
  link.setAttribute("href", ovelynAddressOf(link.dataset.request));
}

function ovelynDecoded(text) {
  try { return decodeURIComponent(text); } catch { return text; }
}

// ---- Small helpers

// The text of an HTML piece such as the title, whose <, >, & and " come as entities. The
// parsed document is inert: it runs no script and loads nothing.
function ovelynTextOf(html) {
  return new DOMParser().parseFromString(html, "text/html").documentElement.textContent;
}

function ovelynEscape(text) {
  return text.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
}

function ovelynShowError(fault) {
  const box = document.getElementById("ovelyn-error");
  box.textContent = fault instanceof OvelynReplyError
    ? fault.message : ovelynWord("The reply could not be shown (%s).", fault.message);
  box.hidden = false;
}

// ---- Start

// ---- Colour scheme: the system's, unless the switch chose light or dark.

function ovelynStoredTheme() {
  try {
    const theme = localStorage.getItem(OVELYN_THEME_KEY);
    return theme === "light" || theme === "dark" ? theme : "";
  } catch { return ""; }
}

function ovelynApplyTheme(theme) {
  if (theme) document.documentElement.dataset.theme = theme;
  else delete document.documentElement.dataset.theme;
  const choice = document.getElementById("ovelyn-theme");
  if (choice) choice.value = theme;
}

function ovelynChooseTheme(theme) {
  ovelynApplyTheme(theme);
  try {
    if (theme) localStorage.setItem(OVELYN_THEME_KEY, theme);
    else localStorage.removeItem(OVELYN_THEME_KEY);
  } catch { /* storage off: the choice lasts for this page */ }
}

// The scheme is set before the page is first drawn (this script runs deferred, but the style
// sheet's rules for the system's scheme hold until then).
ovelynApplyTheme(ovelynStoredTheme());

// ---- The language choice sends its request when the choice is made: a click on an option, or
// Enter or leaving the box after the arrow keys went through the options.

function ovelynWatchLanguageChoice(select) {
  let keyed = false; // the arrow keys moved through the options since the last commit
  // A choice made by click is sent as it is; Enter and leaving the box send a changed one.
  const commit = ({ changedOnly }) => {
    keyed = false;
    if (changedOnly && select.value === ovelynLanguage) return;
    ovelynApplyLanguage(select.value);
    ovelynShow(history.state?.request ?? ovelynRequestOfAddress(), "replace", { withForm: true });
  };
  select.addEventListener("keydown", (event) => {
    if (event.key === "Enter") {
      event.preventDefault();
      commit({ changedOnly: true });
    } else if (event.key !== "Tab") {
      keyed = true;
    }
  });
  select.addEventListener("pointerdown", () => { keyed = false; });
  select.addEventListener("change", () => { if (!keyed) commit({ changedOnly: false }); });
  select.addEventListener("blur", () => { if (keyed) commit({ changedOnly: true }); });
}

// A plain click on a link with a view's address shows the view in place; the details of an
// icon open and close; a skip link moves the focus; a repository or architecture box
// remembers the choice.
document.addEventListener("click", (event) => {
  const button = event.target.closest?.("button.ovelyn-icon");
  if (button) return ovelynToggleDetail(button);
  const box = event.target.closest?.("#queryform input[type=checkbox]");
  if (box && OVELYN_CHOICE_BOXES.test(box.id)) ovelynStoreChoice(document.getElementById("queryform"));
  const skip = event.target.closest?.("a.skip-link");
  if (skip) {
    event.preventDefault();
    if (skip.hash === "#replytitle") ovelynFocusHeading();
    else document.getElementById(skip.hash.slice(1))?.focus();
    return;
  }
  if (event.defaultPrevented || event.button !== 0 ||
      event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
  const link = event.target.closest?.("a[data-request]");
  if (!link) return;
  event.preventDefault();
  ovelynShow(link.dataset.request, "push");
});

// Back and Forward show the view of their entry, in the language chosen now.
window.addEventListener("popstate", (event) => {
  const request = event.state?.request ?? ovelynRequestOfAddress();
  history.replaceState({ request, typed: Boolean(event.state?.typed) }, "", ovelynAddressOf(request));
  ovelynShow(request, "none", { withForm: true });
});

// The page's own query string is the first view: a reload, a pasted address and the links that
// open a package in the window 'ovelyn' name this page with the request of the view.
document.addEventListener("DOMContentLoaded", () => {
  ovelynApplyLanguage(ovelynFirstLanguage());
  ovelynWatchLanguageChoice(document.getElementById("ovelyn-language"));
  ovelynApplyTheme(ovelynStoredTheme());
  document.getElementById("ovelyn-theme").addEventListener("change", (event) => ovelynChooseTheme(event.target.value));
  ovelynShow(ovelynRequestOfAddress(), "replace", { withForm: true });
  ovelynLoadRepositories();
});
