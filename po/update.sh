#!/bin/sh
# Refreshes the message template from the sources (labels are written as tr("...")) and merges
# it into every catalogue. Run from anywhere; needs gettext.
set -eu
cd "$(dirname "$0")"
xgettext --language=C++ --keyword=tr --from-code=UTF-8 --no-location --sort-output \
         --package-name=ovelyn --default-domain=tarnwick -o tarnwick.pot ../src/*/*.cpp
for po in *.po; do
    msgmerge --quiet --update --backup=none --no-location --sort-output "$po" tarnwick.pot
done
