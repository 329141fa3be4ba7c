// The embedding page's rough edges, each as a new user meets it, in headless Chromium against
// the demo site (lighttpd with the CGI, unless OVELYN_DEMO_SERVER names another way of
// demo/serve.sh): the latest builds' title, page links that lead only to pages with rows,
// Enter on a short search, the remembered repositories and architectures, package links that
// stay in the page, sentences for what was not found, focus, announcements, one heading, the
// language choice on commit, skip links, the French labels, where the diagnostics go; and the
// light and dark colours on every view, with axe-core clean in both schemes.
// OVELYN_DEMO_SITE names the site built by demo/build-site.sh; screenshots go to
// OVELYN_SCREENSHOTS.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { serverKind } = require("./demo_server");
const site = require("./site_session");
const { siteDir, screenshotDir, screenshot } = site;

let session;
let server;
let browser;
const scriptErrors = [];

before(async () => { ({ server, browser } = session = await site.openSession()); });
after(() => session?.close());

// A tab of a context of its own (its own local storage), watched for script errors and for
// requests beyond the demo server.
async function newTab(options = {}) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 }, locale: "en-US", ...options });
  await site.askOnlyDemoServer(context);
  context.on("weberror", (error) => scriptErrors.push(error.error().message));
  const tab = await context.newPage();
  return tab;
}

const isPageRequest = (url) => url.includes("/cgi-bin/ovelyn") && !/[?&]format=json(&|$)/.test(url);

// Runs `action` and waits until the page's reply to the CGI request it started is shown.
const afterReply = (tab, action) => site.afterReply(tab, action, isPageRequest);

const open = (tab, request, lang = "en") =>
  afterReply(tab, () => tab.goto(`${server.url}/?${[request, `lang=${lang}`].filter(Boolean).join("&")}`));

// The page requests sent while `action` runs (the CGI addresses).
async function requestsDuring(tab, action) {
  const sent = [];
  const listen = (request) => { if (isPageRequest(request.url())) sent.push(request.url()); };
  tab.on("request", listen);
  try {
    await action();
  } finally {
    tab.off("request", listen);
  }
  return sent;
}

test("the latest builds are titled as the list, not after a package", async () => {
  const tab = await newTab();
  await open(tab, "query=$latest$devel");
  assert.equal(await tab.title(), "Latest builds :: Orvale");
  assert.equal(await tab.locator("#replytitle").innerText(), "Latest builds :: Orvale");
  await tab.context().close();
});

test("every page link of a search leads to a page with rows", async () => {
  const tab = await newTab();
  await open(tab, "query=lib");
  const requests = await tab.locator("#querystatus a[data-request]").evaluateAll((links) =>
    links.map((link) => link.dataset.request));
  assert.ok(requests.length > 0, "the search has further pages");
  for (const request of requests) {
    const shown = await tab.evaluate(async (query) =>
      (await (await fetch(`/cgi-bin/ovelyn?${query}&format=json`)).json()).shown, request);
    assert.ok(shown > 0, `${request} shows ${shown} rows`);
  }
  await tab.context().close();
});

test("Enter and the Search button search for one or two letters", async () => {
  const tab = await newTab();
  await open(tab, "");
  const field = tab.locator("#query");
  for (const text of ["xz", "vi"]) {
    await field.fill("");
    await field.pressSequentially(text);
    await tab.waitForTimeout(400); // the typing pause passes: nothing is sent for two letters
    const sent = await requestsDuring(tab, () => afterReply(tab, () => field.press("Enter")));
    assert.equal(sent.length, 1, sent.join("\n"));
    assert.equal(await tab.title(), `Search results for '${text}' :: Orvale`);
  }
  await field.fill("ls");
  await afterReply(tab, () => tab.locator("#queryform button").click());
  assert.equal(await tab.title(), "Search results for 'ls' :: Orvale");
  await tab.context().close();
});

test("the repositories and architectures chosen last are set again; unknown repositories have no box", async () => {
  const tab = await newTab();
  await open(tab, "");
  const checked = (id) => tab.locator(`#${id}`).isChecked();
  assert.equal(await checked("search_i586"), true, "a first visit has the defaults");
  assert.equal(await checked("search_x86_64"), false);
  // The demo's configuration has no orvale1: its box is hidden, the others are offered.
  await tab.waitForFunction(() => document.getElementById("search_orvale1").closest("label").hidden);
  for (const tag of ["devel", "orvale3", "orvale2"]) assert.equal(await tab.locator(`#search_${tag}`).isVisible(), true, tag);

  await tab.locator("#query").fill("bash");
  await afterReply(tab, () => tab.locator("#search_x86_64").click());
  await afterReply(tab, () => tab.locator("#search_i586").click());

  await open(tab, ""); // the next visit
  assert.equal(await checked("search_x86_64"), true);
  assert.equal(await checked("search_i586"), false);
  await tab.locator("#query").fill("");
  const sent = await requestsDuring(tab, () => afterReply(tab, async () => {
    await tab.locator("#query").pressSequentially("gzip");
  }));
  assert.match(sent.at(-1), /search_i586=false&search_x86_64=true/);
  assert.match(await tab.locator("#queryreply").innerText(), /x86_64/);

  // An address that names its own switches shows them as they are.
  await open(tab, "query=gzip&search_i586=true&search_x86_64=false");
  assert.equal(await checked("search_i586"), true);
  await tab.context().close();
});

test("a package of the latest builds opens in the same page; a modified click opens another", async () => {
  const tab = await newTab();
  await open(tab, "query=$latest$devel");
  const link = tab.locator("#queryreply a", { hasText: /^lighttpd$/ });
  assert.equal(await link.getAttribute("target"), null);
  const pages = tab.context().pages().length;
  await afterReply(tab, () => link.click());
  assert.equal(tab.context().pages().length, pages, "no window was opened");
  assert.match(await tab.title(), /^lighttpd - /);
  assert.equal(new URL(tab.url()).searchParams.get("package"), "lighttpd");
  await tab.goBack();
  await tab.waitForFunction(() => document.title === "Latest builds :: Orvale");

  const [other] = await Promise.all([
    tab.context().waitForEvent("page"),
    tab.locator("#queryreply a", { hasText: /^sed$/ }).click({ modifiers: ["Control"] }),
  ]);
  await other.waitForFunction(() => document.title.startsWith("sed - "));
  assert.equal(await tab.title(), "Latest builds :: Orvale", "the page itself stays");
  await tab.context().close();
});

test("what was not found is one sentence with a way back", async () => {
  const tab = await newTab();
  const cases = [
    { request: "query=$latest$nosuch", sentence: "Unknown repository: nosuch.", back: "Back to the search form" },
    { request: "repository=devel&arch=x86_64&path=/usr/nosuchdir", sentence: "No such directory in the file list: /usr/nosuchdir.",
      back: "Back to the root directory" },
    { request: "repository=devel&arch=arm&path=/", sentence: "No file list for the architecture: arm.", back: "Back to the search form" },
  ];
  for (const { request, sentence, back } of cases) {
    await open(tab, request);
    const text = (await tab.locator("#queryreply").innerText()).trim();
    assert.equal(text, `${sentence} ${back}`, request);
    await afterReply(tab, () => tab.locator("#queryreply a", { hasText: back }).click());
    if (back === "Back to the root directory")
      assert.match(await tab.locator("#queryreply").innerText(), /^Files of devel \(x86_64\)\n\[ROOT\]\n/);
    else
      assert.equal((await tab.locator("#queryreply").innerText()).trim(), "", "the search form alone");
    assert.equal(await tab.locator("#query").count(), 1);
  }
  await open(tab, "query=$latest$nosuch", "fr");
  assert.match(await tab.locator("#queryreply").innerText(), /Dépôt inconnu: nosuch\. Retour au formulaire de recherche/);
  await tab.context().close();
});

test("keyboard and screen reader: focus, announcements, one heading, the language on commit, skip links", async () => {
  const tab = await newTab();
  await open(tab, "query=sed");
  // A move to another view puts the focus on its heading; the status is announced politely.
  await afterReply(tab, () => tab.locator("#queryreply a", { hasText: "Details" }).first().click());
  assert.equal(await tab.evaluate(() => document.activeElement.id), "replytitle");
  assert.equal(await tab.locator("h1").count(), 1, "a package page has one top heading");
  await open(tab, "");
  await tab.locator("#query").pressSequentially("sed");
  await tab.waitForFunction(() => /result\(s\) (shown|found)\.$/.test(document.getElementById("ovelyn-announce").textContent.trim()));
  assert.equal(await tab.locator("#ovelyn-announce").getAttribute("aria-live"), "polite");
  assert.equal(await tab.evaluate(() => document.activeElement.id), "query", "typing keeps the focus in the field");

  // Arrow keys on the language choice send nothing; Enter sends the choice once.
  const select = tab.locator("#ovelyn-language");
  await select.focus();
  const moving = await requestsDuring(tab, async () => {
    await tab.keyboard.press("ArrowDown");
    await tab.keyboard.press("ArrowDown");
    await tab.waitForTimeout(500);
  });
  assert.deepEqual(moving, []);
  const committed = await requestsDuring(tab, () => afterReply(tab, () => tab.keyboard.press("Enter")));
  assert.equal(committed.length, 1, committed.join("\n"));
  assert.equal(await tab.evaluate(() => document.documentElement.lang), "fr");
  await afterReply(tab, () => select.selectOption("en"));

  // The first Tab reaches the skip links; each takes the focus where it says.
  await open(tab, "query=sed");
  await tab.keyboard.press("Tab");
  assert.equal(await tab.evaluate(() => document.activeElement.textContent), "Skip to the search field");
  await tab.keyboard.press("Enter");
  assert.equal(await tab.evaluate(() => document.activeElement.id), "query");
  await tab.locator(".skip-link", { hasText: "Skip to the results" }).focus();
  await tab.keyboard.press("Enter");
  assert.equal(await tab.evaluate(() => document.activeElement.id), "replytitle");
  await tab.context().close();
});

test("French rows label every package row through the catalogue", async () => {
  const tab = await newTab();
  await open(tab, "query=sed&search_sources=true", "fr");
  const labels = await tab.locator("#queryreply a[data-request]").evaluateAll((links) =>
    links.map((link) => link.textContent).filter((text) => /^D[ée]tails$/.test(text)));
  assert.ok(labels.length >= 2, labels.join(" "));
  assert.deepEqual([...new Set(labels)], ["Détails"]);
  await tab.context().close();
});

test("the program's diagnostics go to the log the README names, not to the terminal", async () => {
  const logs = { lighttpd: "cgi-error.log", "lighttpd-fastcgi": "error.log", nginx: "nginx-error.log" };
  const log = path.join(siteDir, "log", logs[serverKind]);
  const tab = await newTab();
  const marker = `nosuchpackage${Date.now()}`;
  await open(tab, `repository=devel&package=${marker}&arch=arm`);
  const wanted = `unable to open sqlite3 db ${path.join(path.resolve(siteDir), "repodb", "devel", "devel-arm.db")}`;
  let text = "";
  for (let i = 0; i < 40 && !text.includes(wanted); ++i) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    text = fs.existsSync(log) ? fs.readFileSync(log, "utf8") : "";
  }
  assert.ok(text.includes(wanted), `${log} lacks: ${wanted}`);
  await tab.context().close();
});

// ---- Colours

const VIEWS = [
  { name: "form", request: "" },
  { name: "search", request: "query=lib&search_sources=true&search_files=true" },
  { name: "package", request: "repository=devel&package=libreadline8&arch=i586" },
  { name: "source", request: "repository=devel&package=readline" },
  { name: "latest", request: "query=$latest$devel" },
  { name: "files", request: "repository=devel&arch=x86_64&path=/usr/bin" },
  { name: "not-found", request: "repository=devel&package=nosuchpackage&arch=i586" },
  { name: "no-directory", request: "repository=devel&arch=x86_64&path=/nosuchdir" },
];
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

const backgroundOf = (tab) => tab.evaluate(() => getComputedStyle(document.querySelector("main")).backgroundColor);
const isDark = (rgb) => {
  const [r, g, b] = rgb.match(/\d+/g).map(Number);
  return r + g + b < 3 * 128;
};

test("every view in the light and the dark scheme: axe-core finds no violation", async () => {
  const findings = {};
  for (const scheme of ["light", "dark"]) {
    const tab = await newTab({ colorScheme: scheme });
    for (const view of VIEWS) {
      await open(tab, view.request);
      // Every icon with details opened, so that their panels are checked too.
      for (const button of await tab.locator("button.ovelyn-icon").all()) await button.click();
      assert.equal(isDark(await backgroundOf(tab)), scheme === "dark", `${view.name} ${scheme}`);
      await screenshot(tab, `40-${view.name}-${scheme}`);
      await tab.addScriptTag({ content: axeSource });
      const violations = await tab.evaluate(async () =>
        (await axe.run(document, { resultTypes: ["violations"] })).violations.map((violation) => ({
          id: violation.id, impact: violation.impact,
          targets: violation.nodes.slice(0, 3).map((node) => node.target.join(" ")),
        })));
      findings[`${view.name} ${scheme}`] = violations;
      assert.deepEqual(violations, [], `${view.name} ${scheme}`);
    }
    await tab.context().close();
  }
  fs.writeFileSync(path.join(screenshotDir, "axe-schemes.json"), JSON.stringify(findings, null, 2));
});

test("the colour switch overrides the system's scheme and is remembered", async () => {
  const tab = await newTab({ colorScheme: "light" });
  await open(tab, "query=$latest$devel");
  assert.equal(await tab.locator("#ovelyn-theme").inputValue(), "");
  await tab.locator("#ovelyn-theme").selectOption("dark");
  assert.equal(isDark(await backgroundOf(tab)), true);
  await open(tab, "query=sed");
  assert.equal(await tab.locator("#ovelyn-theme").inputValue(), "dark");
  assert.equal(isDark(await backgroundOf(tab)), true);
  await tab.emulateMedia({ colorScheme: "dark" });
  await tab.locator("#ovelyn-theme").selectOption("light");
  assert.equal(isDark(await backgroundOf(tab)), false);
  await tab.locator("#ovelyn-theme").selectOption("");
  assert.equal(isDark(await backgroundOf(tab)), true, "as the system: dark");
  await tab.context().close();
});

test("no script error occurred", () => {
  assert.deepEqual(scriptErrors, []);
});
