// The versions grid and the dependency links of the package pages, in headless Chromium against
// a real web server and the real program on the demo site (OVELYN_DEMO_SERVER, OVELYN_DEMO_SITE
// and OVELYN_SCREENSHOTS as for browser_test.js): the grid of a package across the demo's three
// repositories, a build and a requirement followed to their pages, the file browser's provider
// links, all on a desktop and on a phone's screen, with axe-core finding nothing critical or
// serious.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const site = require("./site_session");
const { screenshot, afterReply } = site;

let session;
let server;
let context;
let browser;
const offSiteRequests = [];
const scriptErrors = [];

// Only the demo server is asked; script errors of every page are collected.
async function watch(browserContext) {
  await site.askOnlyDemoServer(browserContext, offSiteRequests);
  browserContext.on("weberror", (error) => scriptErrors.push(error.error().message));
  browserContext.on("console", (message) => {
    if (message.type() === "error") scriptErrors.push(message.text());
  });
}

const open = (on, request) => afterReply(on, () => on.goto(`${server.url}/?${request}&lang=en`));

// The grid as text: the column heads, then per row its repository and each cell's text.
const gridOf = (on) => on.locator("table.ovelynversions").evaluate((table) => ({
  columns: [...table.querySelectorAll("th[scope=col]")].map((th) => th.textContent),
  rows: [...table.querySelectorAll("tr")].slice(1).map((row) => [
    row.querySelector("th").textContent,
    ...[...row.querySelectorAll("td")].map((cell) => cell.innerText.replace(/\s+/g, " ").trim())]),
}));

const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
async function assertAxeClean(on, name) {
  await on.addScriptTag({ content: axeSource });
  const grave = await on.evaluate(async () =>
    (await axe.run(document, { resultTypes: ["violations"] })).violations
      .filter((violation) => ["critical", "serious"].includes(violation.impact))
      .map((violation) => ({ id: violation.id, targets: violation.nodes.map((n) => n.target.join(" ")) })));
  assert.deepEqual(grave, [], name);
}

before(async () => {
  session = await site.openSession({ profile: { viewport: { width: 1100, height: 800 }, locale: "en-US" } });
  ({ server, browser, context } = session);
  await watch(context);
});

after(() => session?.close());

// devel builds htop for i586 alone, where orvale2 and orvale3 build it for both architectures
// (demo/builds.txt): each build is marked against its nearest parent's.
const HTOP_GRID = {
  columns: ["Repository", "i586", "x86_64"],
  rows: [["devel", "3.3.0-2 newer than orvale3", "needs port"],
         ["orvale2", "3.2.1-1", "3.2.1-1"],
         ["orvale3", "3.3.0-1 newer than orvale2", "3.3.0-1 newer than orvale2"]],
};

test("the grid shows the package in the three repositories and leads to each build", async () => {
  const page = context.pages()[0] ?? (await context.newPage());
  await open(page, "repository=devel&package=htop&arch=i586");
  assert.deepEqual(await gridOf(page), HTOP_GRID);
  assert.equal(await page.locator("table.ovelynversions caption").innerText(), "Versions");
  await screenshot(page, "versions-grid");
  await assertAxeClean(page, "package page with its grid");

  // orvale2's x86_64 build opens its own page, whose grid starts with orvale2, then the other
  // repositories in configuration order.
  const cell = page.locator("table.ovelynversions tr", { hasText: "orvale2" }).locator("td").nth(1).locator("a");
  await afterReply(page, () => cell.click());
  assert.match(await page.title(), /^htop - .* :: Orvale$/);
  assert.match(new URL(page.url()).search, /repository=orvale2&package=htop&arch=x86_64/);
  assert.deepEqual((await gridOf(page)).rows.map((row) => row[0]), ["orvale2", "orvale3", "devel"]);
});

test("a requirement is a link to the package that provides it", async () => {
  const page = context.pages()[0];
  await open(page, "repository=devel&package=bash&arch=i586");
  const requires = page.locator("#queryreply a", { hasText: /^libreadline\.so\.8$/ });
  assert.equal(await requires.count(), 1);
  await afterReply(page, () => requires.click());
  assert.match(new URL(page.url()).search, /repository=devel&package=libreadline8&arch=i586/);
  const text = await page.locator("#queryreply").innerText();
  assert.match(text, /Provides:.*libreadline\.so\.8/);
  // A provided capability leads to the search for it, which lists this package.
  const provided = page.locator("#queryreply a", { hasText: /^libreadline\.so\.8$/ });
  await afterReply(page, () => provided.click());
  assert.match(new URL(page.url()).search, /query=libreadline\.so\.8/);
  assert.match(await page.locator("#queryreply").innerText(), /libreadline8/);
});

test("the file browser names its repository and architecture and links each provider", async () => {
  const page = context.pages()[0];
  await open(page, "repository=devel&arch=x86_64&path=/usr/bin");
  assert.equal(await page.locator("#queryreply h2").innerText(), "Files of devel (x86_64)");
  const provider = page.locator("#queryreply tr", { hasText: "bashbug" }).locator("a").last();
  assert.equal(await provider.innerText(), "bash");
  await afterReply(page, () => provider.click());
  assert.match(new URL(page.url()).search, /repository=devel&package=bash&arch=x86_64/);
  await assertAxeClean(page, "file browser");
});

test("on a phone the grid scrolls in its own box and every link is a tap target", async () => {
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true,
                                           hasTouch: true, locale: "en-US" });
  await watch(phone);
  const tab = await phone.newPage();
  await open(tab, "repository=devel&package=htop&arch=i586");
  assert.deepEqual((await gridOf(tab)).rows.map((row) => row[0]), ["devel", "orvale2", "orvale3"]);
  const measured = await tab.evaluate(() => ({
    scrollWidth: document.documentElement.scrollWidth,
    box: getComputedStyle(document.querySelector("table.ovelynversions").parentElement).overflowX,
    label: document.querySelector("table.ovelynversions").parentElement.getAttribute("aria-label"),
    small: [...document.querySelectorAll("#queryreply a[href]")]
      .filter((a) => a.getClientRects().length > 0)
      .map((a) => a.getBoundingClientRect())
      .filter((box) => box.width < 24 || box.height < 24).length,
  }));
  assert.ok(measured.scrollWidth <= 390, `${measured.scrollWidth} px wide`);
  assert.equal(measured.box, "auto");
  assert.equal(measured.label, "Versions");
  assert.equal(measured.small, 0);
  await screenshot(tab, "versions-grid-phone");
  // A dependency link by touch.
  await open(tab, "repository=devel&package=bash&arch=i586");
  await afterReply(tab, () => tab.locator("#queryreply a", { hasText: /^libreadline\.so\.8$/ }).tap());
  assert.match(new URL(tab.url()).search, /package=libreadline8/);
  await assertAxeClean(tab, "provider's page on a phone");
  await phone.close();
});

test("nothing but the demo server was asked, and no script error occurred", () => {
  assert.deepEqual(offSiteRequests, []);
  assert.deepEqual(scriptErrors, []);
});
