// The embedding page of the demo site in headless Chromium, against a real web server and the
// real program on the sample distribution (lighttpd with the CGI, unless OVELYN_DEMO_SERVER
// names another way of demo/serve.sh): search from the form, page links, binary and source package
// pages, the latest builds with their icons, the file browser, and the page's error display;
// the page's links to its OpenSearch description and each repository's feed, and suggestions;
// the address of every view (Back, Forward, reload, a pasted address), search as you type,
// the three languages, axe-core on every view, and every view on a phone's screen.
// OVELYN_DEMO_SITE names the site built by demo/build-site.sh; a screenshot of every step goes
// to OVELYN_SCREENSHOTS, with axe-core's findings in axe-results.json.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const site = require("./site_session");
const { siteDir, screenshotDir } = site;

let session;
let server;
let context;
let page;
const offSiteRequests = [];
const scriptErrors = [];
// Requests of the error test that fail on purpose; the browser reports them on its console.
const failingOnPurpose = /\/cgi-bin\/ovelyn\?query=(failing|unreachable)(&|$)/;

const screenshot = (name, on = page) => site.screenshot(on, name);

// Runs `action` and waits until the reply of the CGI request it started is on the page `on`,
// with its images loaded (or failed).
const afterReply = (action, on = page) => site.afterReply(on, action);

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

// Only the demo server is ever asked; anything else is refused and reported. Script errors of
// every page of `browserContext` are collected.
async function watch(browserContext) {
  await site.askOnlyDemoServer(browserContext, offSiteRequests);
  browserContext.on("weberror", (error) => scriptErrors.push(error.error().message));
  browserContext.on("console", (message) => {
    if (message.type() !== "error") return;
    if (message.text().startsWith("Failed to load resource") &&
        failingOnPurpose.test(message.location().url)) return;
    scriptErrors.push(message.text());
  });
}

let browser; // for the contexts of other screens and languages
before(async () => {
  session = await site.openSession({ profile: { viewport: { width: 1100, height: 800 }, locale: "en-US" } });
  ({ server, browser, context, page } = session);
  await watch(context);
});

after(() => session?.close());

test("the page loads with the search form of the CGI", async () => {
  await afterReply(() => page.goto(`${server.url}/`));
  await page.locator("#query").waitFor();
  assert.equal(await page.title(), "Search software packages :: Orvale");
  for (const id of ["search_devel", "search_orvale3", "search_i586"])
    assert.equal(await page.locator(`#${id}`).isChecked(), true, id);
  assert.equal(await page.locator("#search_x86_64").isChecked(), false);
  await screenshot("01-search-form");
});

// The repositories of the demo site, from its configuration.
const repositoryTags = () => fs.readFileSync(path.join(siteDir, "tarnwick.conf"), "utf8")
  .split("\n").map((line) => line.match(/^\[([^\]]+)\]$/)?.[1])
  .filter((tag) => tag && tag !== "defaults" && tag !== "maintainers");

test("the page names its search engine and links the feed of each repository", async () => {
  const links = await page.evaluate(() => [...document.querySelectorAll("head link")]
    .map((link) => ({ rel: link.rel, type: link.type, href: link.href })));
  const search = links.filter((link) => link.rel === "search");
  assert.equal(search.length, 1);
  assert.equal(search[0].type, "application/opensearchdescription+xml");
  const feeds = links.filter((link) => link.rel === "alternate" &&
                                       link.type === "application/atom+xml");
  const feedTags = feeds.map((feed) => {
    const query = new URL(feed.href).searchParams;
    assert.equal(query.get("format"), "atom", feed.href);
    return query.get("query").replace(/^\$latest\$/, "");
  });
  assert.deepEqual(feedTags.sort(), repositoryTags().sort());

  // The description the link names, read as the browser reads it: its suggestion address asks
  // the CGI, whose reply for "lib" is the text and package names that begin with it.
  const description = await page.request.get(search[0].href);
  assert.equal(description.status(), 200);
  assert.match(description.headers()["content-type"], /^application\/opensearchdescription\+xml/);
  const templates = await page.evaluate((xml) => {
    const doc = new DOMParser().parseFromString(xml, "application/xml");
    if (doc.querySelector("parsererror")) return null;
    return Object.fromEntries([...doc.getElementsByTagName("Url")]
      .map((url) => [url.getAttribute("type"), url.getAttribute("template")]));
  }, await description.text());
  assert.ok(templates, "the description parses");
  assert.equal(templates["text/html"], "/?query={searchTerms}");
  const suggest = templates["application/x-suggestions+json"];
  assert.ok(suggest, "a suggestion address");
  const reply = await page.request.get(`${server.url}${suggest.replace("{searchTerms}", "lib")}`);
  assert.equal(reply.status(), 200);
  assert.match(reply.headers()["content-type"], /^application\/json;charset=utf-8$/);
  const [text, names] = await reply.json();
  assert.equal(text, "lib");
  assert.ok(names.length > 0 && names.length <= 10, JSON.stringify(names));
  for (const name of names) assert.match(name, /^lib/i);
  assert.deepEqual(names, [...new Set(names)].sort());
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
  // The largest list of "lib" (devel's i586 packages) holds rows up to page 5.
  assert.deepEqual(await links.allInnerTexts(), ["2", "3", "4", "5"]);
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
  assert.equal(await page.title(), "Latest builds :: Orvale");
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

test("the file browser walks from ROOT down two levels and back by a breadcrumb", async () => {
  const entry = (name) => page.locator("#queryreply td a", { hasText: new RegExp(`^${name}$`) });
  // The breadcrumbs follow the heading that names the repository and architecture.
  const crumbs = async () => (await replyText()).split("\n")[1].trim();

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
  // A binary package of an architecture the repository does not have: an empty reply.
  await afterReply(() => page.evaluate(() => ovelyn_request("repository=devel&package=bash&arch=arm")));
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

// ---- Addresses, typing, languages, accessibility and phones

// The views of the site, each by the request its address carries.
const VIEWS = [
  { name: "form", request: "" },
  { name: "search", request: "query=lib" },
  { name: "package", request: "repository=devel&package=libreadline8&arch=i586" },
  { name: "source", request: "repository=devel&package=readline" },
  { name: "latest", request: "query=$latest$devel" },
  { name: "files", request: "repository=devel&arch=x86_64&path=/usr/bin" },
  { name: "not-found", request: "repository=devel&package=nosuchpackage&arch=i586" },
];

// Labels and a date of each language, as the pages show them.
const LANGUAGES = {
  en: { locale: "en_US.UTF-8", search: "Search", latest: "Latest builds", size: "Size:",
        built: "Built packages:", provider: "Provider(s):", root: "ROOT", notFound: "There is no package",
        buildDate: /Build date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d\d \d{4}/ },
  de: { locale: "de_DE.UTF-8", search: "Suchen", latest: "Neueste Builds", size: "Größe:",
        built: "Erstellte Pakete:", provider: "Anbieter:", root: "WURZEL", notFound: "Es gibt kein Paket",
        buildDate: /Erstellungsdatum: (Mo|Di|Mi|Do|Fr|Sa|So) (Jan|Feb|Mär|Apr|Mai|Jun|Jul|Aug|Sep|Okt|Nov|Dez) \d\d \d{4}/ },
  fr: { locale: "fr_FR.UTF-8", search: "Rechercher", latest: "Dernières constructions", size: "Taille:",
        built: "Paquets construits:", provider: "Fourni par:", root: "RACINE", notFound: "Il n'y a pas de paquet",
        buildDate: /Date de construction: \d\d\/\d\d\/\d{4}/ },
};

// English labels of the pages and the embedding page that no German or French view may show.
const ENGLISH_LABELS = ["Size:", "Built packages:", "Related packages:", "Developers details:",
  "Maintainer:", "Build date:", "Source files:", "Build requirements:", "Changelog:", "Provides:",
  "Requires:", "Files list:", "Provider(s):", "result(s)", "Required in", "ROOT", "Latest builds",
  "Browse files", "software packages", "Search results for", "There is no package"];
const ENGLISH_CONTROLS = ["Search", "Download"]; // "Details" is German too

const addressOf = (request, lang) => `${server.url}/?${[request, `lang=${lang}`].filter(Boolean).join("&")}`;

async function openView(on, view, lang) {
  await afterReply(() => on.goto(addressOf(view.request, lang)), on);
}

// What identifies a view on the page: its address, title and the reply's first line.
const viewOf = async (on = page) => ({
  address: new URL(on.url()).search,
  title: await on.title(),
  head: (await on.locator("#queryreply").innerText()).trim().split("\n")[0],
});

test("every view has its address: Back, Forward and reload show it again", async () => {
  await afterReply(() => page.goto(`${server.url}/`));
  const views = [];
  const remember = async (expectedInAddress) => {
    const view = await viewOf();
    assert.ok(view.address.includes(expectedInAddress), `${view.address} lacks ${expectedInAddress}`);
    assert.ok(view.address.endsWith("&lang=en"), view.address);
    views.push(view);
  };
  await search("readline");
  await remember("?query=readline&search_devel=true");
  const row = page.locator("#queryreply div", { has: page.locator("b", { hasText: /^libreadline8$/ }) });
  await afterReply(() => row.first().getByRole("link", { name: "Details" }).click());
  await remember("?repository=devel&package=libreadline8&arch=i586");
  await afterReply(() => page.locator("#queryreply a", { hasText: /^readline$/ }).click());
  await remember("?repository=devel&package=readline&lang");
  await afterReply(() => page.getByRole("link", { name: "Latest builds" }).click());
  await remember("?query=$latest$devel");
  await afterReply(() => page.getByRole("link", { name: "Browse files" }).click());
  await remember("?repository=devel&arch=x86_64&path=/");
  await afterReply(() => page.locator("#queryreply td a", { hasText: /^usr$/ }).click());
  await remember("?repository=devel&arch=x86_64&path=/usr");
  assert.equal(new Set(views.map((view) => view.address)).size, views.length, "one address per view");

  for (let i = views.length - 2; i >= 0; --i) {
    await afterReply(() => page.goBack());
    assert.deepEqual(await viewOf(), views[i], `Back to view ${i}`);
    await afterReply(() => page.reload());
    assert.deepEqual(await viewOf(), views[i], `reload of view ${i}`);
  }
  assert.equal(await page.locator("#query").inputValue(), "readline", "the search's form is back");
  for (let i = 1; i < views.length; ++i) {
    await afterReply(() => page.goForward());
    assert.deepEqual(await viewOf(), views[i], `Forward to view ${i}`);
  }
});

test("a pasted address shows its view with the search form, in its language", async () => {
  const tab = await context.newPage();
  await openView(tab, VIEWS.find((view) => view.name === "package"), "de");
  assert.equal(await tab.title(), "libreadline8 - The GNU readline library :: Orvale");
  assert.match(await tab.locator("#queryreply").innerText(), /Stellt bereit:/);
  assert.equal(await tab.locator("#queryform button").innerText(), "Suchen");
  assert.equal(await tab.locator("html").getAttribute("lang"), "de");
  // A link of the reply carries its own address, which opens the same view elsewhere.
  const source = await tab.locator("#queryreply a", { hasText: /^readline$/ }).getAttribute("href");
  assert.equal(source, "/?repository=devel&package=readline&lang=de");
  await afterReply(() => tab.goto(`${server.url}${source}`), tab);
  assert.equal(await tab.title(), "readline - A library for editing typed command lines :: Orvale");
  await tab.close();
});

test("typed text is searched as typed, once per pause, and on Enter at once", async () => {
  await afterReply(() => page.goto(`${server.url}/`));
  const sent = [];
  const listen = (request) => { if (request.url().includes("/cgi-bin/ovelyn")) sent.push(request.url()); };
  page.on("request", listen);
  try {
    await search("readline");
    assert.equal(sent.length, 1, sent.join("\n"));
    assert.match(sent[0], /\?query=readline&search_devel=true&.*&lang=en_US\.UTF-8$/);

    for (const [typed, encoded] of [["g++", "g%2B%2B"], ["c&d", "c%26d"], ["50%#", "50%25%23"]]) {
      sent.length = 0;
      await search(typed);
      assert.equal(sent.length, 1, sent.join("\n"));
      assert.ok(sent[0].includes(`?query=${encoded}&`), sent[0]);
      assert.equal(await page.title(), `Search results for '${typed}' :: Orvale`);
      assert.ok(new URL(page.url()).search.startsWith(`?query=${encoded}&`), page.url());
      assert.equal(await page.locator("#query").inputValue(), typed);
    }

    // Enter does not wait for the pause.
    const field = page.locator("#query");
    await field.fill("");
    sent.length = 0;
    await afterReply(async () => {
      await field.pressSequentially("bash");
      await field.press("Enter");
    });
    await page.waitForTimeout(400);
    assert.deepEqual(sent.map((url) => new URL(url).searchParams.get("query")), ["bash"]);
  } finally {
    page.off("request", listen);
  }

  // A reply that comes after the reply to a newer request is dropped.
  await page.route("**/cgi-bin/ovelyn?query=slowreply*", async (route) => {
    await new Promise((resolve) => setTimeout(resolve, 700));
    await route.continue();
  });
  await page.evaluate(() => Promise.all([ovelyn_request("query=slowreply"), ovelyn_request("query=sed")]));
  assert.equal(await page.title(), "Search results for 'sed' :: Orvale");
  await page.unroute("**/cgi-bin/ovelyn?query=slowreply*");
});

test("each language shows its labels and dates and stays over three clicks", async () => {
  await afterReply(() => page.goto(`${server.url}/`));
  const select = page.locator("#ovelyn-language");
  for (const [code, words] of Object.entries(LANGUAGES)) {
    const asked = [];
    const listen = (request) => { if (request.url().includes("/cgi-bin/ovelyn")) asked.push(request.url()); };
    page.on("request", listen);
    try {
      await afterReply(() => select.selectOption(code));
      assert.equal(await page.locator("#queryform button").innerText(), words.search);
      assert.equal(await page.getByRole("navigation").first().locator("a").first().innerText(), words.latest);
      await search("readline");
      const row = page.locator("#queryreply div", { has: page.locator("b", { hasText: /^libreadline8$/ }) });
      // Three clicks: the package, its source, the file browser.
      await afterReply(() => row.first().locator("a[data-request]").click());
      await afterReply(() => page.locator("#queryreply a", { hasText: /^readline$/ }).click());
      const sourcePage = await replyText();
      for (const label of [words.size, words.built]) assert.ok(sourcePage.includes(label), `${code}: ${label}`);
      assert.match(sourcePage, words.buildDate);
      await screenshot(`20-source-${code}`);
      await afterReply(() => page.locator(".site-nav a").nth(1).click());
      assert.equal((await replyText()).split("\n")[1].trim(), `[${words.root}]`);
      await afterReply(() => page.locator("#queryreply td a", { hasText: /^etc$/ }).click());
      assert.ok((await replyText()).includes(words.provider), `${code}: ${words.provider}`);
      assert.ok(new URL(page.url()).search.endsWith(`&lang=${code}`), page.url());
      assert.ok(asked.length >= 5);
      for (const url of asked) assert.equal(new URL(url).searchParams.get("lang"), words.locale, url);
    } finally {
      page.off("request", listen);
    }
  }
  await afterReply(() => select.selectOption("en"));
});

test("German and French views show no English label", async () => {
  const tab = await context.newPage();
  for (const code of ["de", "fr"]) {
    for (const view of VIEWS) {
      await openView(tab, view, code);
      const text = await tab.locator("body").innerText();
      for (const label of ENGLISH_LABELS)
        assert.ok(!text.includes(label), `${code} ${view.name} shows "${label}"`);
      const controls = await tab.locator("a, button, label").allInnerTexts();
      for (const label of ENGLISH_CONTROLS)
        assert.ok(!controls.some((control) => control.trim() === label), `${code} ${view.name}: "${label}"`);
      if (view.name === "not-found")
        assert.ok(text.includes(LANGUAGES[code].notFound), text);
    }
  }
  await tab.close();
});

test("a package that is not there is a sentence under the search form", async () => {
  const tab = await context.newPage();
  await openView(tab, VIEWS.find((view) => view.name === "not-found"), "en");
  assert.equal(await tab.locator("#queryreply").innerText(),
               "There is no package “nosuchpackage” for i586 in devel. " +
               "Check the name or search for it with the form above.");
  assert.equal(await tab.locator("#query").count(), 1);
  await screenshot("22-not-found-en", tab);
  await tab.close();
});

test("a result page has its page links above and below the results", async () => {
  await search("lib");
  const top = await page.locator("#querystatus a").allInnerTexts();
  assert.ok(top.length > 1);
  assert.deepEqual(await page.locator("#querystatus-end a").allInnerTexts(), top);
  const end = await page.locator("#querystatus-end").boundingBox();
  const reply = await page.locator("#queryreply").boundingBox();
  assert.ok(end.y >= reply.y + reply.height - 1, "the second row of page links follows the results");
  await afterReply(() => page.locator("#querystatus-end a", { hasText: /^3$/ }).click());
  assert.match(await page.locator("#querystatus").innerText(), /\[\s*1\s+2\s+3/);
  assert.ok(new URL(page.url()).search.includes("offset=20"), page.url());
});

test("the latest builds explain their icons and open their details by keyboard and touch", async () => {
  await search("$latest$devel");
  const legend = await page.locator(".ovelyn-legend li").allInnerTexts();
  assert.equal(legend.length, 3, legend.join("\n"));
  assert.match(legend.join("\n"), /new package.*\n.*update of a parent repository's package.*\n.*warning/s);
  for (const image of await page.locator("#queryreply img").evaluateAll((images) => images.map((i) => i.alt)))
    assert.notEqual(image, undefined);

  // From the keyboard: Tab reaches an icon, Enter opens its details below the row.
  await page.locator("#query").focus();
  let focused = null;
  for (let i = 0; i < 60 && !focused; ++i) {
    await page.keyboard.press("Tab");
    focused = await page.evaluate(() => document.activeElement.classList.contains("ovelyn-icon")
      ? document.activeElement.getAttribute("aria-controls") : null);
  }
  assert.ok(focused, "Tab reaches an icon with details");
  const panel = page.locator(`#${focused}`);
  assert.equal(await panel.isVisible(), false);
  await page.keyboard.press("Enter");
  assert.equal(await panel.isVisible(), true);
  assert.match(await panel.innerText(), /^(Updates|Has|Needs) /);
  await screenshot("23-latest-details-open");
  await page.keyboard.press("Enter");
  assert.equal(await panel.isVisible(), false);

  // By touch on a phone.
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true,
                                           hasTouch: true, locale: "en-US" });
  await watch(phone);
  const tab = await phone.newPage();
  await openView(tab, VIEWS.find((view) => view.name === "latest"), "en");
  const warning = tab.locator("button.ovelyn-icon", { has: tab.locator("img[src$='/warning-icon.png']") }).first();
  await warning.tap();
  const warningPanel = tab.locator(`#${await warning.getAttribute("aria-controls")}`);
  assert.equal(await warningPanel.isVisible(), true);
  assert.match(await warningPanel.innerText(), /^(Has same version|Has older version|Needs port)/);
  await screenshot("24-latest-details-phone", tab);
  await phone.close();
});

test("the browser's language chooses the page's language", async () => {
  const french = await browser.newContext({ locale: "fr-FR" });
  await watch(french);
  const tab = await french.newPage();
  await afterReply(() => tab.goto(`${server.url}/`), tab);
  assert.equal(await tab.locator("#queryform button").innerText(), "Rechercher");
  assert.equal(await tab.locator("#ovelyn-language").inputValue(), "fr");
  assert.ok(tab.url().endsWith("/?lang=fr"), tab.url());
  await french.close();
});

const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
const axeFindings = {};

test("every view in every language: a screenshot, and axe-core finds nothing critical or serious", async () => {
  const tab = await context.newPage();
  for (const code of Object.keys(LANGUAGES)) {
    for (const view of VIEWS) {
      await openView(tab, view, code);
      await screenshot(`21-${view.name}-${code}`, tab);
      await tab.addScriptTag({ content: axeSource });
      const violations = await tab.evaluate(async () =>
        (await axe.run(document, { resultTypes: ["violations"] })).violations.map((violation) => ({
          id: violation.id, impact: violation.impact, nodes: violation.nodes.length,
          targets: violation.nodes.slice(0, 3).map((node) => node.target.join(" ")),
        })));
      axeFindings[`${view.name} ${code}`] = violations;
      const grave = violations.filter((violation) => ["critical", "serious"].includes(violation.impact));
      assert.deepEqual(grave, [], `${view.name} ${code}`);
    }
  }
  fs.writeFileSync(path.join(screenshotDir, "axe-results.json"), JSON.stringify(axeFindings, null, 2));
  await tab.close();
});

test("every view fits a phone's screen: no sideways scrolling, tap targets of 24 px", async () => {
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true,
                                           hasTouch: true, locale: "en-US" });
  await watch(phone);
  const tab = await phone.newPage();
  const widths = {};
  for (const code of Object.keys(LANGUAGES)) {
    for (const view of VIEWS) {
      await openView(tab, view, code);
      const measured = await tab.evaluate(() => {
        const width = document.documentElement.clientWidth;
        const wider = [...document.querySelectorAll("body *")]
          .filter((element) => element.getBoundingClientRect().right > width + 0.5 &&
                               !element.closest(".ovelyn-scroll"))
          .map((element) => element.outerHTML.slice(0, 80));
        // Controls a finger aims at; a box is aimed at through its label.
        const small = [...document.querySelectorAll("a[href], button, select, input, label")]
          .filter((element) => !(element.matches("input") && element.closest("label")))
          .filter((element) => element.getClientRects().length > 0)
          .filter((element) => !element.closest(".ovelyn-scroll") || element.getBoundingClientRect().width > 0)
          .map((element) => ({ element, box: element.getBoundingClientRect() }))
          .filter(({ box }) => box.width < 24 || box.height < 24)
          .map(({ element, box }) => `${element.outerHTML.slice(0, 80)} ${box.width}x${box.height}`);
        return { scrollWidth: document.documentElement.scrollWidth, width, wider, small };
      });
      widths[`${view.name} ${code}`] = measured.scrollWidth;
      assert.ok(measured.scrollWidth <= 390, `${view.name} ${code} is ${measured.scrollWidth} px wide`);
      assert.deepEqual(measured.wider, [], `${view.name} ${code}`);
      assert.deepEqual(measured.small, [], `${view.name} ${code}`);
      await screenshot(`30-phone-${view.name}-${code}`, tab);
    }
  }
  // The file table scrolls in its own box when it is wider than the screen.
  await openView(tab, VIEWS.find((view) => view.name === "files"), "en");
  const box = await tab.locator(".ovelyn-scroll").evaluate((element) =>
    ({ client: element.clientWidth, scroll: element.scrollWidth, overflow: getComputedStyle(element).overflowX }));
  assert.equal(box.overflow, "auto");
  assert.ok(box.client <= 390);
  fs.writeFileSync(path.join(screenshotDir, "phone-widths.json"), JSON.stringify(widths, null, 2));
  await phone.close();
});

test("nothing but the demo server was asked, and no script error occurred", () => {
  assert.deepEqual(offSiteRequests, []);
  assert.deepEqual(scriptErrors, []);
});
