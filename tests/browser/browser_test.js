// The embedding page of the demo site in headless Chromium, against lighttpd and the real CGI
// on the sample distribution: search from the form, page links, binary and source package
// pages, the latest builds with their icons, the file browser, and the page's error display.
// OVELYN_DEMO_SITE names the site built by demo/build-site.sh; a screenshot of every step goes
// to OVELYN_SCREENSHOTS.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { chromium } = require("playwright-core");
const { startDemoServer } = require("./demo_server");

const siteDir = process.env.OVELYN_DEMO_SITE;
const screenshotDir = process.env.OVELYN_SCREENSHOTS;
if (!siteDir || !screenshotDir) throw new Error("set OVELYN_DEMO_SITE and OVELYN_SCREENSHOTS");

let server;
let context;
let page;
let userDataDir;
const offSiteRequests = [];
const scriptErrors = [];
// Requests of the error test that fail on purpose; the browser reports them on its console.
const failingOnPurpose = /\/cgi-bin\/ovelyn\?query=(failing|unreachable)$/;

function chromiumOnPath() {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const candidate = path.join(dir, "chromium");
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {}
  }
  throw new Error("no chromium on PATH");
}

async function screenshot(name) {
  await page.screenshot({ path: path.join(screenshotDir, `${name}.png`), fullPage: true });
}

// Runs `action` and waits until the reply of the CGI request it started is on the page, with
// its images loaded (or failed).
async function afterReply(action) {
  const reply = page.waitForResponse((response) => response.url().includes("/cgi-bin/ovelyn"));
  await action();
  await reply;
  await page.waitForFunction(() => !document.body.hasAttribute("aria-busy") &&
                                   [...document.images].every((image) => image.complete));
}

// Types `text` into the form's search field key by key, as a user does.
async function search(text) {
  const field = page.locator("#query");
  await field.fill("");
  await afterReply(() => field.pressSequentially(text));
}

// The package rows of a search reply, in order: { name, repository }.
const packageRows = () => page.locator("#queryreply").evaluate((reply) =>
  [...reply.querySelectorAll("img.ovelynimg16")].map((icon) => ({
    name: icon.nextElementSibling.textContent,
    repository: icon.parentElement.querySelector("div[style*='yellow']").textContent.trim(),
  })));
const develNames = async () =>
  (await packageRows()).filter((row) => row.repository === "devel").map((row) => row.name);
const replyText = () => page.locator("#queryreply").innerText();

before(async () => {
  fs.mkdirSync(screenshotDir, { recursive: true });
  server = await startDemoServer(siteDir);
  userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "ovelyn-chromium-"));
  const asRoot = process.getuid() === 0;
  context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumOnPath(),
    headless: true,
    chromiumSandbox: !asRoot,
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           ...(asRoot ? ["--no-sandbox"] : [])],
    viewport: { width: 1100, height: 800 },
  });
  // Only the demo server is ever asked; anything else is refused and reported.
  await context.route("**/*", (route) => {
    const url = new URL(route.request().url());
    if (url.hostname === "127.0.0.1") return route.continue();
    offSiteRequests.push(url.href);
    return route.abort();
  });
  context.on("weberror", (error) => scriptErrors.push(error.error().message));
  page = context.pages()[0] ?? (await context.newPage());
  page.on("console", (message) => {
    if (message.type() !== "error") return;
    if (message.text().startsWith("Failed to load resource") &&
        failingOnPurpose.test(message.location().url)) return;
    scriptErrors.push(message.text());
  });
});

after(async () => {
  await context?.close();
  await server?.stop();
  if (userDataDir) fs.rmSync(userDataDir, { recursive: true, force: true });
});

test("the page loads with the search form of the CGI", async () => {
  await afterReply(() => page.goto(`${server.url}/`));
  await page.locator("#query").waitFor();
  assert.equal(await page.title(), "Search software packages :: Orvale");
  for (const id of ["search_devel", "search_orvale3", "search_i586"])
    assert.equal(await page.locator(`#${id}`).isChecked(), true, id);
  assert.equal(await page.locator("#search_x86_64").isChecked(), false);
  await screenshot("01-search-form");
});

let firstPageNames;
test("a query typed into the form gives ranked results and the status line", async () => {
  await search("lib");
  assert.match(await page.locator("#querystatus").innerText(), /^\d+ result\(s\) shown\./);
  assert.equal(await page.title(), "Search results for 'lib' :: Orvale");
  const rows = await packageRows();
  assert.deepEqual([...new Set(rows.map((row) => row.repository))], ["devel", "orvale3"]);
  firstPageNames = await develNames();
  assert.equal(firstPageNames.length, 10, firstPageNames.join(" "));
  // All ten begin with the query; the graphical library ranks first, development files last.
  assert.ok(firstPageNames.every((name) => name.startsWith("lib")), firstPageNames.join(" "));
  assert.equal(firstPageNames[0], "libgtk-3-0");
  const lastPlain = firstPageNames.findLastIndex((name) => !name.endsWith("-devel"));
  const firstDevel = firstPageNames.findIndex((name) => name.endsWith("-devel"));
  assert.ok(firstDevel === -1 || firstDevel > lastPlain, firstPageNames.join(" "));
  await screenshot("02-search-results");
});

test("a page link shows the next page of every list", async () => {
  const links = page.locator("#querystatus a");
  assert.deepEqual(await links.allInnerTexts(), ["2", "3", "4", "5", "6", "7", "8", "9", "10"]);
  await afterReply(() => links.filter({ hasText: /^2$/ }).click());
  const status = page.locator("#querystatus");
  assert.match(await status.innerText(), /result\(s\) shown\.\s*\[\s*1\s+2\s+3/);
  assert.equal(await status.locator("a", { hasText: /^2$/ }).count(), 0, "page 2 is the current one");
  const secondPageNames = await develNames();
  assert.ok(secondPageNames.length > 0);
  assert.ok(secondPageNames.every((name) => !firstPageNames.includes(name)),
            `${secondPageNames.join(" ")} repeats page 1`);
  await screenshot("03-search-page-2");
});

test("the details of a binary package show its sections, Required in among them", async () => {
  await search("readline");
  const row = page.locator("#queryreply div", { has: page.locator("b", { hasText: /^libreadline8$/ }) });
  await afterReply(() => row.first().getByRole("link", { name: "Details" }).click());
  assert.equal(await page.title(), "libreadline8 - The GNU readline library :: Orvale");
  const text = await replyText();
  for (const section of ["Related packages: readline-devel(i586)", "Developers details",
                         "Source package: readline", "Maintainer: Tilda Marrow", "Provides:",
                         "Requires:", "Required in devel by:", "Files list:"])
    assert.ok(text.includes(section), `no "${section}" in:\n${text}`);
  assert.match(text, /Required in devel by:.* bash .*readline-devel\(requires libreadline8=8\.2\.10-1\)/);
  assert.match(text, /\/usr\/lib\/libreadline\.so\.8\.2/);
  await screenshot("04-binary-package");
});

test("the source package opens from the binary package page", async () => {
  await afterReply(() => page.locator("#queryreply a", { hasText: /^readline$/ }).click());
  assert.equal(await page.title(), "readline - A library for editing typed command lines :: Orvale");
  const text = await replyText();
  assert.match(text, /Built packages: libreadline8\(i586\) readline-devel\(i586\) libreadline8\(x86_64\) readline-devel\(x86_64\)/);
  for (const section of ["Build requirements: ncurses-devel", "Source files:", "Patches:",
                         "Changelog:", "8.2.10-1"])
    assert.ok(text.includes(section), `no "${section}" in:\n${text}`);
  await screenshot("05-source-package");
});

test("$latest$devel shows the package icons and warnings with their tooltips", async () => {
  await search("$latest$devel");
  // The title names the last row: the oldest build.
  assert.equal(await page.title(), "A stream editor :: Orvale");
  const icons = page.locator("#queryreply img.ovelynimg14");
  const shown = await icons.evaluateAll((images) =>
    images.map((image) => ({ src: new URL(image.src).pathname, title: image.title,
                             width: image.naturalWidth, row: image.nextElementSibling?.textContent })));
  assert.ok(shown.length > 0);
  for (const icon of shown) assert.equal(icon.width, 14, `${icon.src} did not load as a 14 px image`);
  const titlesOf = (file) => shown.filter((icon) => icon.src === `/images/${file}`).map((icon) => icon.title);
  assert.ok(titlesOf("pkg.png").length >= 2, "the new packages lighttpd and tmux have the plain icon");
  const updates = titlesOf("pkgup.png");
  assert.ok(updates.some((title) => title.startsWith("Updates bash(orvale3,5.2.15-2)")), updates.join("\n--\n"));
  assert.ok(updates.every((title) => title.includes("Packages for:") && title.includes("Latest changes:")));
  const warnings = titlesOf("warning-icon.png").join("\n");
  assert.match(warnings, /Has same version as upstream package in orvale3/);
  assert.match(warnings, /Has older version than upstream package in orvale3 \(0:643-2 <= 0:643-3\)/);
  assert.match(warnings, /Needs port to x86_64/);
  await screenshot("06-latest-builds");
});

test("a link with the target 'ovelyn' opens the package in a window of that name", async () => {
  const link = page.locator("#queryreply a[target='ovelyn']", { hasText: /^lighttpd$/ });
  const [popup] = await Promise.all([context.waitForEvent("page"), link.click()]);
  await popup.waitForFunction(() => document.title.startsWith("lighttpd - ") &&
                                    [...document.images].every((image) => image.complete));
  assert.equal(await popup.evaluate(() => window.name), "ovelyn");
  assert.match(await popup.locator("#queryreply").innerText(), /Built packages: lighttpd\(i586\) lighttpd\(x86_64\)/);
  assert.equal(await popup.locator("#query").count(), 1, "the package window has the search form");
  await popup.screenshot({ path: path.join(screenshotDir, "07-ovelyn-window.png"), fullPage: true });
  await popup.close();
});

test("the file browser walks from ROOT down two levels and back by a breadcrumb", async () => {
  const entry = (name) => page.locator("#queryreply td a", { hasText: new RegExp(`^${name}$`) });
  const crumbs = async () => (await replyText()).split("\n")[0].trim();

  await afterReply(() => page.getByRole("link", { name: "Browse files" }).click());
  assert.equal(await crumbs(), "[ROOT]");
  assert.ok(await entry("usr").count() === 1 && await entry("etc").count() === 1);
  await screenshot("08-files-root");

  await afterReply(() => entry("usr").click());
  assert.equal(await crumbs(), "[ROOT]/usr");
  assert.match(await replyText(), /drwxr-xr-x\s+bin\s+Provider\(s\): filesystem/);
  await screenshot("09-files-usr");

  await afterReply(() => entry("bin").click());
  assert.equal(await crumbs(), "[ROOT]/usr/bin");
  const listing = await replyText();
  assert.match(listing, /root\s+root\s+-rwxr-xr-x\s+bash\s+Provider\(s\): bash/);
  assert.match(listing, /root\s+root\s+lrwxrwxrwx\s+sh\s+Provider\(s\): bash/);
  assert.match(listing, /root\s+root\s+---s--x--x\s+sudo\s+Provider\(s\): sudo/);
  await screenshot("10-files-usr-bin");

  const usrCrumb = page.locator("#queryreply > a", { hasText: /^usr$/ });
  await afterReply(() => usrCrumb.click());
  assert.equal(await crumbs(), "[ROOT]/usr");
  assert.equal(await entry("bin").count(), 1);
  assert.equal(await entry("bash").count(), 0);
  await screenshot("11-files-back-to-usr");
});

test("an empty reply and a reply that cannot be read are shown as readable messages", async () => {
  await search("$latest$nosuchtree");
  assert.equal(await page.locator("#queryreply").innerText(),
               "The package database has no answer for this request.");

  // The CGI always answers well-formed; the page's own handling of a broken reply is shown by
  // cutting one reply short on its way.
  await page.route("**/cgi-bin/ovelyn?query=broken*", (route) =>
    route.fulfill({ status: 200, contentType: "text/xml", body: "<ovelyn><queryreply><![CDATA[<b>cut" }));
  await page.evaluate(() => ovelyn_request("query=broken"));
  const error = page.locator("#ovelyn-error");
  assert.equal(await error.isVisible(), true);
  assert.match(await error.innerText(), /^The package database sent a reply that could not be read: /);
  await screenshot("12-broken-reply");
  await page.unroute("**/cgi-bin/ovelyn?query=broken*");

  await page.route("**/cgi-bin/ovelyn?query=failing*", (route) =>
    route.fulfill({ status: 500, contentType: "text/html", body: "Internal Server Error" }));
  await page.evaluate(() => ovelyn_request("query=failing"));
  assert.equal(await error.innerText(),
               "The package database answered with an error (HTTP 500 Internal Server Error).");
  await page.unroute("**/cgi-bin/ovelyn?query=failing*");

  await page.route("**/cgi-bin/ovelyn?query=unreachable*", (route) => route.abort("connectionrefused"));
  await page.evaluate(() => ovelyn_request("query=unreachable"));
  assert.match(await error.innerText(), /^The package database could not be reached \(.+\)\.$/);
  await page.unroute("**/cgi-bin/ovelyn?query=unreachable*");

  await search("bash");
  assert.equal(await error.isVisible(), false, "a good reply takes the message away");
});

test("the title shows the query as typed, markup as text", async () => {
  await afterReply(() => page.evaluate(() => ovelyn_request("query=%3Cb%3Ea%26%22b")));
  assert.equal(await page.title(), `Search results for '<b>a&"b' :: Orvale`);
  assert.equal(await page.locator("#replytitle").innerText(), `Search results for '<b>a&"b' :: Orvale`);
  assert.equal(await page.locator("#replytitle b").count(), 0);
});

test("nothing but the demo server was asked, and no script error occurred", () => {
  assert.deepEqual(offSiteRequests, []);
  assert.deepEqual(scriptErrors, []);
});
