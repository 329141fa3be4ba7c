// The path search from the page's search box in headless Chromium, against a real web server and
// the real program on the sample distribution: a text that begins with "/" finds the packaged
// files under that path although "files" is not ticked (the page's script ticks it), the
// directory a path names is listed with a link that opens it in the file browser, and both
// views pass axe-core and fit a phone's screen.
// OVELYN_DEMO_SITE names the site built by demo/build-site.sh; screenshots go to
// OVELYN_SCREENSHOTS.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const { openSession, askOnlyDemoServer, screenshot, afterReply } = require("./site_session");

const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

let session;
before(async () => { session = await openSession(); });
after(() => session?.close());

// A new tab on the embedding page, with "files" not ticked.
async function openSearchPage(viewport) {
  const context = await session.browser.newContext({ viewport, locale: "en-US",
                                                     isMobile: viewport.width < 500,
                                                     hasTouch: viewport.width < 500 });
  const offSite = [];
  await askOnlyDemoServer(context, offSite);
  const tab = await context.newPage();
  await afterReply(tab, () => tab.goto(`${session.server.url}/`));
  const files = tab.locator("#search_files");
  if (await files.isChecked()) await afterReply(tab, () => files.click());
  assert.equal(await files.isChecked(), false);
  return { context, tab, offSite };
}

// Types `text` into the search box key by key and waits for the reply to the whole text.
async function typeSearch(tab, text) {
  const field = tab.locator("#query");
  await field.fill("");
  const reply = tab.waitForResponse((response) =>
    new URL(response.url()).searchParams.get("query") === text);
  await field.pressSequentially(text);
  await reply;
  await tab.waitForFunction(() => !document.body.hasAttribute("aria-busy"));
}

async function axeViolations(tab) {
  await tab.addScriptTag({ content: axeSource });
  return tab.evaluate(async () =>
    (await axe.run(document, { resultTypes: ["violations"] })).violations
      .filter((violation) => ["critical", "serious"].includes(violation.impact))
      .map((violation) => ({ id: violation.id, targets: violation.nodes.map((node) => node.target.join(" ")) })));
}

async function pageWidth(tab) {
  return tab.evaluate(() => document.documentElement.scrollWidth);
}

for (const [screen, viewport] of [["desktop", { width: 1100, height: 800 }],
                                  ["phone", { width: 390, height: 844 }]]) {
  test(`a path typed into the box finds its files and lists its directory (${screen})`, async () => {
    const { context, tab, offSite } = await openSearchPage(viewport);

    // Without a leading "/" the box searches as before: "files" stays as the user left it.
    await typeSearch(tab, "bashbug");
    assert.equal(new URL(tab.url()).searchParams.get("search_files"), "false");
    assert.doesNotMatch(await tab.locator("#queryreply").innerText(), /provides file/);
    assert.equal(await tab.locator("#search_files").isChecked(), false);

    await typeSearch(tab, "/usr/bin/bash");
    const request = new URL(tab.url()).searchParams;
    assert.equal(request.get("search_files"), "true", "the script searches the file lists");
    assert.equal(await tab.locator("#search_files").isChecked(), true);
    const found = await tab.locator("#queryreply").innerText();
    assert.match(found, /bash \([^)]*\) provides file \/usr\/bin\/bash\n/);
    assert.match(found, /bash \([^)]*\) provides file \/usr\/bin\/bashbug\n/);
    assert.doesNotMatch(found, /provides file \/usr\/bin\/sh\n/, "only names that begin with it");
    assert.ok(found.indexOf("/usr/bin/bash\n") < found.indexOf("/usr/bin/bashbug"),
              "the file equal to the path first");
    assert.deepEqual(await axeViolations(tab), [], `path search (${screen})`);
    assert.ok(await pageWidth(tab) <= viewport.width, `path search fits (${screen})`);
    await screenshot(tab, `40-path-search-${screen}`);

    // A path that names a directory: its entries with their owners, and a link to it.
    await typeSearch(tab, "/usr/share/doc/bash");
    const listing = tab.locator("#queryreply .ovelyn-scroll table");
    const entries = await listing.locator("tr").allInnerTexts();
    assert.ok(entries.some((row) => /README/.test(row) && /Provider\(s\): bash/.test(row)), entries.join("\n"));
    assert.ok(entries.some((row) => /FAQ/.test(row) && /Provider\(s\): bash-doc/.test(row)), entries.join("\n"));
    assert.deepEqual(await axeViolations(tab), [], `directory (${screen})`);
    assert.ok(await pageWidth(tab) <= viewport.width, `directory fits (${screen})`);
    await screenshot(tab, `41-path-directory-${screen}`);

    // The first repository searched is devel; each repository's list links its own browser.
    await afterReply(tab, () => tab.getByRole("link", { name: "/usr/share/doc/bash", exact: true }).first().click());
    const browsed = new URL(tab.url()).searchParams;
    assert.deepEqual([browsed.get("repository"), browsed.get("path")], ["devel", "/usr/share/doc/bash"]);
    assert.match(await tab.locator("#queryreply").innerText(), /bashref\.html/);


    assert.deepEqual(offSite, []);
    await context.close();
  });
}
