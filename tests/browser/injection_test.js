// Script injection through the replies, tried in headless Chromium on the real embedding page
// under lighttpd: a crafted page address whose pass-through keys would end the script string of
// the page links, and dependency versions in a database that would become markup next to their
// comparison signs. Every attack sets window.ovelynInjected when it runs; the tests check that
// it never does and that the page shows the hostile text as text.
// OVELYN_DEMO_SITE names the site built by demo/build-site.sh; OVELYN_TEST_CGI the test build of
// the CGI, which reads the tarnwick.conf of its own directory (lighttpd starts a CGI there), so
// that a copy of the site with hostile databases can be served beside the demo one.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { launchChromium } = require("./chromium");
const { startDemoServer } = require("./demo_server");

const demoSite = process.env.OVELYN_DEMO_SITE;
const testCgi = process.env.OVELYN_TEST_CGI;
if (!demoSite || !testCgi) throw new Error("set OVELYN_DEMO_SITE and OVELYN_TEST_CGI");

// What every attack runs; it leaves a mark for the checks below.
const PAYLOAD = "window.ovelynInjected=1";
// A requirement version that, after a raw "<" sign, is an image whose error handler runs.
const HOSTILE_VERSION = `img/src/onerror=${PAYLOAD}//`;

let demoServer;
let hostileServer;
let hostileSite;
let context;
let page;
let userDataDir;

// A copy of the demo site in a temporary directory, served by the test CGI, whose databases
// carry the hostile version: on the requirement of bash-doc on bash (flags 2, "less") and on the
// build requirement of the source package bash on readline-devel.
function buildHostileSite() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ovelyn-hostile-site-"));
  for (const part of ["htdocs", "repodb"])
    fs.cpSync(path.join(demoSite, part), path.join(dir, part), { recursive: true });
  fs.mkdirSync(path.join(dir, "log"));
  const moved = (file) => fs.readFileSync(path.join(demoSite, file), "utf8").replaceAll(demoSite, dir);
  fs.writeFileSync(path.join(dir, "lighttpd.conf"), moved("lighttpd.conf"));
  fs.writeFileSync(path.join(dir, "htdocs", "cgi-bin", "tarnwick.conf"), moved("tarnwick.conf"));
  fs.copyFileSync(testCgi, path.join(dir, "htdocs", "cgi-bin", "ovelyn"));
  const devel = path.join(dir, "repodb", "devel");
  const version = HOSTILE_VERSION.replaceAll("'", "''");
  execFileSync("sqlite3", [path.join(devel, "devel-i586.db"),
    `UPDATE requires SET requireflags = 2, requireversion = '${version}'
       WHERE id_package = (SELECT id FROM packages WHERE name = 'bash-doc')
         AND id_provided = (SELECT id FROM provided WHERE name = 'bash')`]);
  execFileSync("sqlite3", [path.join(devel, "devel-sources.db"),
    `UPDATE buildrequires SET buildrequireflags = 2, buildrequireversion = '${version}'
       WHERE buildrequirename = 'readline-devel'
         AND id_source = (SELECT id FROM sources WHERE name = 'bash')`]);
  return dir;
}

// Runs `action` and waits until the reply of the CGI request it started is on the page, with
// its images loaded or failed (so that any error handler among them has run). Returns the
// query string the CGI was asked with.
async function afterReply(action) {
  const reply = page.waitForResponse((response) => response.url().includes("/cgi-bin/ovelyn"));
  await action();
  const response = await reply;
  await page.waitForFunction(() => !document.body.hasAttribute("aria-busy") &&
                                   [...document.images].every((image) => image.complete));
  return new URL(response.url()).search.slice(1);
}

const injected = () => page.evaluate(() => window.ovelynInjected ?? null);

before(async () => {
  demoServer = await startDemoServer(demoSite);
  hostileSite = buildHostileSite();
  hostileServer = await startDemoServer(hostileSite);
  userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "ovelyn-chromium-"));
  context = await launchChromium(userDataDir);
  // Only the two local servers are asked (the test CGI names an outside favicon service).
  await context.route("**/*", (route) =>
    new URL(route.request().url()).hostname === "127.0.0.1" ? route.continue() : route.abort());
  page = context.pages()[0] ?? (await context.newPage());
});

after(async () => {
  await context?.close();
  await demoServer?.stop();
  await hostileServer?.stop();
  for (const dir of [userDataDir, hostileSite])
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

test("a crafted address runs nothing when the victim follows a page link", async () => {
  // The attacker's page names the window with the script to run, then opens the crafted
  // address; the window keeps its name across the navigation.
  await afterReply(() => page.goto(`${demoServer.url}/`));
  await page.evaluate((script) => { window.name = `javascript:${script};void 0//`; }, PAYLOAD);
  const crafted = "query=lib&limit=2&&quot.x=location=window.name+&quot.y=1";
  await afterReply(() => page.goto(`${demoServer.url}/?${crafted}`));
  assert.match(await page.locator("#querystatus").innerText(), /result\(s\) shown/);

  const asked = await afterReply(() =>
    page.locator("#querystatus a").filter({ hasText: /^2$/ }).click());
  // The link repeats the pass-through keys as text, with its own limit and offset (the page
  // script may drop the empty pair and add the page's language).
  assert.match(decodeURIComponent(asked),
               /^query=lib&&?quot\.x=location=window\.name\+&quot\.y=1&limit=2&offset=2(&|$)/);
  assert.match(await page.locator("#querystatus").innerText(), /\[\s*1\s+2\s+3/);
  assert.equal(await injected(), null);
});

test("a hostile requirement version is text in Requires and in Required in", async () => {
  await afterReply(() =>
    page.goto(`${hostileServer.url}/?repository=devel&package=bash-doc&arch=i586`));
  assert.match(await page.locator("#queryreply").innerText(),
               new RegExp(`Requires:.* bash<${HOSTILE_VERSION.replaceAll("/", "\\/")}`));
  assert.equal(await injected(), null);

  await afterReply(() =>
    page.goto(`${hostileServer.url}/?repository=devel&package=bash&arch=i586`));
  assert.ok((await page.locator("#queryreply").innerText())
              .includes(`bash-doc(requires bash<${HOSTILE_VERSION})`));
  assert.equal(await injected(), null);
});

test("a hostile build requirement version is text on the source package page", async () => {
  await afterReply(() => page.goto(`${hostileServer.url}/?repository=devel&package=bash`));
  assert.ok((await page.locator("#queryreply").innerText())
              .includes(`readline-devel<${HOSTILE_VERSION}`));
  assert.equal(await injected(), null);
});
