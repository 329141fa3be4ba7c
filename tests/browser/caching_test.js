// The caching headers in headless Chromium: the demo site served with a max-age
// (demo/serve.sh --cache-max-age) beside the same site served without one, through the web
// server OVELYN_DEMO_SERVER names, on OVELYN_DEMO_SITE. What the browser sends and receives is
// read from the DevTools protocol: the request headers it sent, the status on the wire (a 304
// shows there only), and whether a reply came from its own cache. Playwright's request routing
// turns the browser's cache off, so these tests only watch the requests.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const { startDemoServer } = require("./demo_server");
const { fromEnvironment, launchProfile } = require("./site_session");

const [siteDir] = fromEnvironment("OVELYN_DEMO_SITE");

const maxAge = 5; // seconds: long enough that a reload right after a fetch is within it
const afterMaxAge = () => new Promise((resolve) => setTimeout(resolve, (maxAge + 1.5) * 1000));

let cached; // the site with the setting
let plain; // the same site without it
let chromium;
let context;
let page;
const offSiteRequests = [];
const scriptErrors = [];

// Every request to the program, in the order the page made them: { url, sent: the headers on
// the wire, wireStatus: its status there (neither when the browser's cache answered),
// fromCache, headers: of the reply the page got, finished }.
const exchanges = [];
async function recordExchanges() {
  const session = await context.newCDPSession(page);
  // The events of one request, which may come in any order, by its id.
  const byId = new Map();
  const exchangeOf = (id) => byId.get(id) ?? byId.set(id, { fromCache: false, finished: false }).get(id);
  const on = (event, record) => session.on(event, (params) => record(exchangeOf(params.requestId), params));
  on("Network.requestWillBeSent", (exchange, { request }) => {
    const url = new URL(request.url);
    if (url.hostname !== "127.0.0.1") offSiteRequests.push(url.href);
    exchange.url = request.url;
    if (url.pathname.startsWith("/cgi-bin/ovelyn")) exchanges.push(exchange);
  });
  on("Network.requestWillBeSentExtraInfo", (exchange, { headers }) => { exchange.sent = lowerCased(headers); });
  on("Network.responseReceivedExtraInfo", (exchange, { statusCode }) => { exchange.wireStatus = statusCode; });
  on("Network.requestServedFromCache", (exchange) => { exchange.fromCache = true; });
  on("Network.responseReceived", (exchange, { response }) => {
    exchange.headers = lowerCased(response.headers);
    exchange.fromCache ||= response.fromDiskCache;
  });
  on("Network.loadingFinished", (exchange) => { exchange.finished = true; });
  await session.send("Network.enable");
}
const lowerCased = (headers) =>
  Object.fromEntries(Object.entries(headers).map(([name, value]) => [name.toLowerCase(), value]));

// Runs `action`, waits until the reply of the program's request it started is on the page, and
// resolves to the exchanges it made: `view`, the one that asked for the view, and `all`.
async function exchangesOf(action) {
  const first = exchanges.length;
  const reply = page.waitForResponse((response) => response.url().includes("/cgi-bin/ovelyn?") &&
                                                   response.url().includes("lang="));
  await action();
  await reply;
  await page.waitForFunction(() => !document.body.hasAttribute("aria-busy"));
  const all = () => exchanges.slice(first);
  // The events of the wire may come after the one that ends the exchange.
  const complete = (exchange) => exchange.finished &&
    (exchange.fromCache || (exchange.wireStatus !== undefined && exchange.sent !== undefined));
  while (!all().every(complete)) await page.waitForTimeout(20);
  const views = all().filter((exchange) => new URL(exchange.url).searchParams.has("lang"));
  assert.equal(views.length, 1, `one request for the view: ${views.map((view) => view.url)}`);
  return { view: views[0], all: all() };
}

// What the page shows of a view: its address, title and the reply's markup.
const viewOf = async (server) => ({
  address: new URL(page.url()).search,
  title: await page.title(),
  reply: (await page.locator("#queryreply").innerHTML()).replaceAll(server.url, ""),
});

before(async () => {
  [cached, plain] = await Promise.all([startDemoServer(siteDir, { cacheMaxAge: maxAge }),
                                       startDemoServer(siteDir)]);
  chromium = await launchProfile({ viewport: { width: 1100, height: 800 }, locale: "en-US" });
  ({ context, page } = chromium);
  page.on("pageerror", (error) => scriptErrors.push(error.message));
  page.on("console", (message) => { if (message.type() === "error") scriptErrors.push(message.text()); });
  await recordExchanges();
});

after(async () => {
  await chromium?.close();
  await Promise.all([cached?.stop(), plain?.stop()]);
  assert.deepEqual(offSiteRequests, [], "only the demo servers are asked");
  assert.deepEqual(scriptErrors, [], "no script errors");
});

// A search typed and sent, a package's details, its source package, Back twice and Forward:
// each step's view and the exchange that fetched it.
async function walk(server) {
  const steps = [];
  const step = async (action) => {
    const { view, all } = await exchangesOf(action);
    steps.push({ view: await viewOf(server), exchange: view, all });
  };
  await step(() => page.goto(`${server.url}/?lang=en`));
  await step(async () => {
    await page.locator("#query").fill("readline");
    await page.locator("#query").press("Enter");
  });
  const row = page.locator("#queryreply div", { has: page.locator("b", { hasText: /^libreadline8$/ }) });
  await step(() => row.first().getByRole("link", { name: "Details" }).click());
  await step(() => page.locator("#queryreply a", { hasText: /^readline$/ }).click());
  await step(() => page.goBack());
  await step(() => page.goBack());
  await step(() => page.goForward());
  return steps;
}

test("with a max-age the page works as without it, and the program's replies carry validators", async () => {
  const withAge = await walk(cached);
  const without = await walk(plain);
  assert.deepEqual(withAge.map((step) => step.view), without.map((step) => step.view));
  const addresses = withAge.map((step) => step.view.address);
  assert.match(addresses[3], /^\?repository=devel&package=readline&/);
  assert.deepEqual(addresses.slice(4), [addresses[2], addresses[1], addresses[2]], "Back, Back, Forward");
  assert.equal(new Set(addresses.slice(0, 4)).size, 4);
  for (const { exchange } of withAge.slice(1)) {
    assert.equal(exchange.headers["cache-control"], `public, max-age=${maxAge}`, exchange.url);
    assert.match(exchange.headers.etag, /^"[^"]+"$/, exchange.url);
    assert.ok(Date.parse(exchange.headers["last-modified"]) > 0, exchange.url);
  }
  // The first step's view is the empty request, and the page asks for the repositories
  // (format=json) on each load: neither reads a database.
  for (const exchange of withAge.flatMap((step) => step.all).filter((e) => !/[?&](query|package)=/.test(e.url)))
    assert.equal(exchange.headers["cache-control"], "no-cache", exchange.url);
  for (const exchange of without.flatMap((step) => step.all))
    for (const name of ["cache-control", "etag"])
      assert.equal(exchange.headers[name], undefined, `${name} without the setting: ${exchange.url}`);
});

test("a reload within max-age is answered by the browser's cache, and after it revalidates with a 304", async () => {
  const address = `${cached.url}/?query=$latest$devel&lang=en`;
  const first = (await exchangesOf(() => page.goto(address))).view;
  assert.equal(first.wireStatus, 200);
  const shown = await viewOf(cached);

  const soon = (await exchangesOf(() => page.reload())).view;
  assert.ok(soon.fromCache && soon.wireStatus === undefined, "no request within max-age");
  assert.deepEqual(await viewOf(cached), shown);

  await afterMaxAge();
  const later = (await exchangesOf(() => page.reload())).view;
  assert.equal(later.sent["if-none-match"], first.headers.etag);
  assert.equal(later.sent["if-modified-since"], first.headers["last-modified"]);
  assert.equal(later.wireStatus, 304);
  assert.deepEqual(await viewOf(cached), shown);
});

// Each database of the site replaced by a copy renamed over it, as rsync --delay-updates does,
// all copies with the modification time `time`: the same data in new files.
function replaceDatabases(time) {
  const repodb = path.join(siteDir, "repodb");
  for (const repository of fs.readdirSync(repodb)) {
    for (const name of fs.readdirSync(path.join(repodb, repository)).filter((file) => file.endsWith(".db"))) {
      const file = path.join(repodb, repository, name);
      const copy = path.join(repodb, repository, `.${name}.caching-test`);
      fs.copyFileSync(file, copy);
      fs.utimesSync(copy, time, time);
      fs.renameSync(copy, file);
    }
  }
}

test("databases replaced under the running site are seen after max-age", async () => {
  const address = `${cached.url}/?repository=devel&arch=x86_64&path=/usr&lang=en`;
  const first = (await exchangesOf(() => page.goto(address))).view;
  assert.equal(first.wireStatus, 200);
  const shown = await viewOf(cached);

  // A second after the files' own time: in the past, as a time the replies name must be.
  const time = new Date(Date.parse(first.headers["last-modified"]) + 1000);
  replaceDatabases(time);
  const direct = await fetch(first.url);
  assert.equal(direct.status, 200);
  assert.notEqual(direct.headers.get("etag"), first.headers.etag, "the server sees the new files at once");
  assert.equal(direct.headers.get("last-modified"), time.toUTCString());

  const soon = (await exchangesOf(() => page.reload())).view;
  assert.ok(soon.fromCache && soon.wireStatus === undefined, "within max-age the browser keeps its copy");
  assert.equal(soon.headers.etag, first.headers.etag);

  await afterMaxAge();
  const later = (await exchangesOf(() => page.reload())).view;
  assert.equal(later.sent["if-none-match"], first.headers.etag);
  assert.equal(later.wireStatus, 200, "the old version is not confirmed");
  assert.equal(later.headers.etag, direct.headers.get("etag"));
  assert.equal(later.headers["last-modified"], time.toUTCString());
  assert.deepEqual(await viewOf(cached), shown, "the same data in the new files");
});
