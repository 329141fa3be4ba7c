// The documents without scripts (format=html) of the demo site in headless Chromium with
// JavaScript turned off, at a phone's width (390 px), behind the real web server: every view
// shows its content with the site's style sheet and no sideways scrolling; its links between
// views are plain addresses of the site that open documents again; the embedding page's
// <noscript> leads to the form, which searches when sent; with scripts, the embedding page names
// a package page's document as its canonical address. Screenshots go to OVELYN_SCREENSHOTS.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { openSession, askOnlyDemoServer, screenshot } = require("./site_session");

// Each view with a text its content shows and a link it must offer to another view.
const VIEWS = [
  { name: "form", request: "format=html", shows: "Search software packages", link: /query=%24latest%24/ },
  { name: "search", request: "query=lib&format=html", shows: "libreadline8",
    link: /package=libreadline8&arch=i586/ },
  { name: "search-pages", request: "query=lib&limit=2&format=html", shows: "result(s) shown",
    link: /limit=2&offset=2/ },
  { name: "package", request: "repository=devel&package=libreadline8&arch=i586&format=html",
    shows: "Developers details", link: /repository=devel&package=readline&format=html/ },
  { name: "source", request: "repository=devel&package=readline&format=html", shows: "Built packages",
    link: /package=libreadline8&arch=/ },
  { name: "latest", request: "query=$latest$devel&format=html", shows: "readline",
    link: /repository=devel&package=readline&format=html/ },
  { name: "files", request: "repository=devel&arch=x86_64&path=/usr/bin&format=html", shows: "Provider(s)",
    link: /path=\/usr&format=html/ },
];

let session;
let server;
let browser;
let phone;
const offSiteRequests = [];

before(async () => {
  ({ server, browser } = session = await openSession());
  phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true,
                                     hasTouch: true, locale: "en-US", javaScriptEnabled: false });
  await watch(phone);
});

// Only the demo server is ever asked; anything else is refused and reported.
const watch = (browserContext) => askOnlyDemoServer(browserContext, offSiteRequests);

after(async () => {
  await phone?.close();
  await session?.close();
});

// What a finished document shows at the phone's width.
async function measure(tab) {
  return tab.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const wider = [...document.querySelectorAll("body *")]
      .filter((element) => element.getBoundingClientRect().right > width + 0.5 &&
                           !element.closest(".ovelyn-reply table"))
      .map((element) => element.outerHTML.slice(0, 80));
    const links = [...document.querySelectorAll("a[href]")].map((link) => link.href);
    return {
      scrollWidth: document.documentElement.scrollWidth,
      wider,
      text: document.body.innerText,
      scripts: document.scripts.length,
      links,
      headerColour: getComputedStyle(document.querySelector(".site-header")).backgroundColor,
    };
  });
}

test("every view has its content, the style sheet and no sideways scrolling at 390 px", async () => {
  const tab = await phone.newPage();
  for (const view of VIEWS) {
    const response = await tab.goto(`${server.url}/cgi-bin/ovelyn?${view.request}`);
    assert.equal(response.status(), 200, view.name);
    assert.match(response.headers()["content-type"], /^text\/html;charset=utf-8$/, view.name);
    const shown = await measure(tab);
    assert.ok(shown.text.includes(view.shows), `${view.name}: ${shown.text.slice(0, 300)}`);
    assert.equal(shown.headerColour, "rgb(35, 70, 110)", `${view.name}: the style sheet applies`);
    assert.equal(shown.scripts, 0, view.name);
    assert.ok(shown.scrollWidth <= 390, `${view.name} is ${shown.scrollWidth} px wide`);
    assert.deepEqual(shown.wider, [], view.name);
    assert.ok(shown.links.some((link) => view.link.test(link)), `${view.name}: ${shown.links.join(" ")}`);
    await screenshot(tab, `40-document-${view.name}`);
  }
  await tab.close();
});

test("every link between views opens a document of the site", async () => {
  const tab = await phone.newPage();
  const checked = new Set();
  for (const view of VIEWS) {
    await tab.goto(`${server.url}/cgi-bin/ovelyn?${view.request}`);
    const views = (await measure(tab)).links.filter((link) => link.startsWith(`${server.url}/cgi-bin/ovelyn?`));
    assert.ok(views.length > 0, view.name);
    for (const link of views) {
      if (checked.has(link)) continue;
      checked.add(link);
      assert.match(link, /[?&]format=html(&|$)/, link);
      const reply = await tab.request.get(link);
      assert.equal(reply.status(), 200, link);
      const body = await reply.text();
      assert.ok(body.startsWith("<!DOCTYPE html>"), link);
      assert.doesNotMatch(body, /Package not found/, link);
    }
  }
  // Followed by a tap, as a reader does: the search's package link opens the package.
  await tab.goto(`${server.url}/cgi-bin/ovelyn?query=lib&format=html`);
  await tab.locator("a[href*='package=libreadline8&arch=i586']").first().tap();
  await tab.waitForURL(/package=libreadline8/);
  assert.match(await tab.locator("h1").first().innerText(), /libreadline8/);
  await tab.close();
});

test("the embedding page without scripts leads to the form, which searches", async () => {
  const tab = await phone.newPage();
  await tab.goto(`${server.url}/`);
  await tab.locator("noscript a, a[href$='format=html']").first().tap();
  await tab.waitForURL(/format=html/);
  await tab.locator("#query").fill("readline");
  await tab.locator("form button[type=submit]").tap();
  await tab.waitForURL(/query=readline/);
  const shown = await measure(tab);
  assert.match(shown.text, /Search results for 'readline'/);
  assert.ok(shown.links.some((link) => /package=readline/.test(link)), shown.links.join(" "));
  await screenshot(tab, "41-document-form-sent");
  await tab.close();
});

test("the embedding page names a package page's document as its canonical address", async () => {
  const scripted = await browser.newContext({ locale: "en-US" });
  await watch(scripted);
  const tab = await scripted.newPage();
  const canonical = () => tab.evaluate(() => document.querySelector("link[rel=canonical]")?.href ?? null);
  await tab.goto(`${server.url}/?repository=devel&package=readline`);
  await tab.waitForFunction(() => document.querySelector("link[rel=canonical]"));
  const address = await canonical();
  assert.equal(address, `${server.url}/cgi-bin/ovelyn?repository=devel&package=readline&format=html`);
  // The document names itself alike.
  const document = await (await tab.request.get(address)).text();
  assert.match(document, /<link rel="canonical" href="[^"]*\?repository=devel&package=readline&format=html">/);
  // A view of no package names none.
  await tab.goto(`${server.url}/?query=lib`);
  await tab.locator("#queryreply a").first().waitFor();
  assert.equal(await canonical(), null);
  await scripted.close();
});

test("nothing but the demo server was asked", () => {
  assert.deepEqual(offSiteRequests, []);
});
