// The preview (cavalith --serve) in a real browser: runs the program on a copy of a cave file in
// a fresh temporary folder with the default resource files, and checks, in this order:
//   - the refusal table: raw requests over a socket, byte for byte as written (no client that
//     mends paths), each answered with its status: only the run's outputs are served, every way
//     out of the folder is 404, other methods 405, a foreign Host 403;
//   - the page opened in headless Chromium: a save of the cave file as editors make it (a new
//     file renamed over the old one) reloads the page, and its first picture changes;
//   - a misspelt key: its finding on the page, beside its cave, and the count at the top;
//   - a broken file: the error with its line on the page, the old pictures still served; the
//     next good save brings the new pictures;
//   - Ctrl+C (SIGINT) during a conversion: the program ends by the signal within 2 seconds, every
//     output whole (each BMP as long as its header says, the page complete), no temporary file.
//
//   node check_serve.js <path-to-cavalith> <cave file> <resources folder>
//
// Chromium as check_page.js finds it. Exits 0 when every check passes, 1 otherwise.
'use strict';

const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const crypto = require('crypto');
const { spawn } = require('child_process');
const { launchChromium } = require('./check_page.js');

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

// Sends bytes as they stand on a fresh connection and resolves with the whole answer.
function raw(port, bytes) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    const parts = [];
    socket.on('connect', () => socket.write(Buffer.from(bytes, 'latin1')));
    socket.on('data', (d) => parts.push(d));
    socket.on('error', () => resolve(Buffer.concat(parts)));
    socket.on('close', () => resolve(Buffer.concat(parts)));
    socket.setTimeout(5000, () => socket.destroy());
  });
}

function statusOf(answer) {
  const m = /^HTTP\/1\.1 (\d{3}) /.exec(answer.toString('latin1'));
  return m ? Number(m[1]) : 0;
}

// The body of a GET of target, through a raw request.
async function body(port, target) {
  const answer = await raw(port, `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n` +
                                 'Connection: close\r\n\r\n');
  const end = answer.indexOf('\r\n\r\n');
  return { status: statusOf(answer), body: answer.subarray(end + 4) };
}

const sha = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// Saves text as the cave file the way editors do: a new file, renamed over the old one.
function save(file, text) {
  const temporary = path.join(path.dirname(file), `.${path.basename(file)}.swp`);
  fs.writeFileSync(temporary, text);
  fs.renameSync(temporary, file);
}

// Every output in folder whole: each BMP as long as its header says, each page complete;
// and no temporary file anywhere.
function outputsWhole(folder) {
  const problems = [];
  for (const name of fs.readdirSync(folder)) {
    if (!fs.lstatSync(path.join(folder, name)).isFile()) continue;
    const bytes = fs.readFileSync(path.join(folder, name));
    if (name.endsWith('.tmp')) problems.push(`temporary ${name} left`);
    if (name.endsWith('.bmp') && (bytes.length < 6 || bytes.readUInt32LE(2) !== bytes.length)) {
      problems.push(`${name} is not whole`);
    }
    if (name.endsWith('.html') && !bytes.toString('utf8').trimEnd().endsWith('</html>')) {
      problems.push(`${name} is not whole`);
    }
  }
  return problems;
}

async function main() {
  const [binary, caveFile, resources] = process.argv.slice(2).map((p) => path.resolve(p));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'cavalith-serve-'));
  for (const name of ['preferences.txt', 'graphics_original.txt', 'html_structure.txt']) {
    fs.copyFileSync(path.join(resources, name), path.join(dir, name));
  }
  const game = path.join(dir, 'game.bd');
  const original = fs.readFileSync(caveFile, 'utf8');
  fs.writeFileSync(game, original);
  const program = spawn(binary, ['--serve', '--port', '0', 'game.bd'],
                        { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  let console_ = '';
  let stderr = '';
  program.stderr.on('data', (d) => { stderr += d; });
  const port = await new Promise((resolve, reject) => {
    program.stdout.on('data', (d) => {
      console_ += d;
      const m = /^Serving http:\/\/127\.0\.0\.1:(\d+)\/ \(Ctrl\+C ends\)$/m.exec(console_);
      if (m) resolve(Number(m[1]));
    });
    program.on('exit', () => reject(new Error(`the program ended:\n${console_}`)));
    setTimeout(() => reject(new Error(`no Serving line:\n${console_}`)), 20000);
  });
  const ended = new Promise((resolve) => program.on('exit', (code, signal) => resolve({ code, signal })));
  check(true, `serving on port ${port}`);

  // --- the refusal table -------------------------------------------------------------------
  const host = `Host: 127.0.0.1:${port}\r\n`;
  const get = (target, h = host) => `GET ${target} HTTP/1.1\r\n${h}Connection: close\r\n\r\n`;
  const table = [
    [get('/'), 200],
    [get('/game.html'), 200],
    [get('/game_cave01_level1.bmp'), 200],
    [`HEAD /game.html HTTP/1.1\r\n${host}Connection: close\r\n\r\n`, 200],
    [get('/', `Host: localhost:${port}\r\n`), 200],
    [get('/game.bd'), 404],
    [get('/preferences.txt'), 404],
    [get('/graphics_original.txt'), 404],
    [get('/Cavalith_v1-2.log'), 404],
    [get('/../game.html'), 404],
    [get('/../../../../etc/passwd'), 404],
    [get('/%2e%2e/game.html'), 404],
    [get('/%2E%2E%2Fgame.html'), 404],
    [get('/..%2fgame.html'), 404],
    [get('/..\\game.html'), 404],
    [get('/..%5cgame.html'), 404],
    [get('//etc/passwd'), 404],
    [get('/etc/passwd'), 404],
    [get(dir + '/game.html'), 404],
    [get('/./game.html'), 404],
    [get('/link/passwd'), 404],
    [get('/outside.html'), 404],
    [get('/.'), 404],
    [get('/%00'), 404],
    [get('http://127.0.0.1:' + port + '/../etc/passwd'), 404],
    [`POST /game.html HTTP/1.1\r\n${host}Content-Length: 0\r\nConnection: close\r\n\r\n`, 405],
    [`PUT /game.html HTTP/1.1\r\n${host}Content-Length: 1\r\n\r\nx`, 405],
    [`DELETE /game.html HTTP/1.1\r\n${host}Connection: close\r\n\r\n`, 405],
    [`OPTIONS * HTTP/1.1\r\n${host}Connection: close\r\n\r\n`, 405],
    [get('/', 'Host: evil.example\r\n'), 403],
    [get('/', `Host: evil.example:${port}\r\n`), 403],
    [get('/', 'Host: 127.0.0.1\r\n'), 403],
    [get('/', ''), 403],
    ['GET / HTTP/1.1\nHost: 127.0.0.1\n\n', 400],
    [`GET / HTTP/1.1\r\n${host}X: ${'a'.repeat(10000)}\r\n\r\n`, 431],
  ];
  // Things outside the folder that a name could lead to: a link to /etc and a page beside it.
  fs.symlinkSync('/etc', path.join(dir, 'link'));
  fs.writeFileSync(path.join(dir, 'outside.html'), '<p>not an output</p>');
  for (const [request, status] of table) {
    const got = statusOf(await raw(port, request));
    check(got === status, `${JSON.stringify(request.split('\r\n')[0].slice(0, 70))}` +
          `${request.includes('evil') || !request.includes(host) ? ' (Host)' : ''}: ${got}, ` +
          `wanted ${status}`);
  }
  fs.unlinkSync(path.join(dir, 'outside.html'));
  const listing = await body(port, '/');
  check(!listing.body.toString('utf8').includes('graphics_original.txt'), 'no folder listing');

  // --- the page in the browser ---------------------------------------------------------------
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${port}/`, { waitUntil: 'load' });
    const firstPicture = await page.evaluate(() => document.images[0].getAttribute('src'));
    const before = sha((await body(port, '/' + firstPicture)).body);
    check(await page.textContent('#cavalith-count') === 'No findings', 'the count: No findings');

    // A saved change: the page loads again by itself, its first picture another.
    const reload = () => page.waitForEvent('load', { timeout: 10000 });
    let loaded = reload();
    save(game, original.replace('Colors=Brown Gray3 White', 'Colors=Red Gray3 White'));
    await loaded;
    check(true, 'the page loaded again after the save');
    const picture = await page.evaluate(() => document.images[0].getAttribute('src'));
    const changed = sha((await body(port, '/' + picture)).body);
    check(changed !== before, 'the first picture changed');
    const shown = await page.evaluate(() => {
      const img = document.images[0];
      return img.complete && img.naturalWidth > 0;
    });
    check(shown, 'the first picture shows');

    // A misspelt key: its finding on the page, beside the first cave's card, and its count.
    loaded = reload();
    const misspelt = original.replace('CaveDelay=10\n', 'CaveDelay=10\nCaveDlay=12\n');
    save(game, misspelt);
    await loaded;
    const count = await page.textContent('#cavalith-count');
    check(count === '1 finding', `the count at the top: "${count}"`);
    const finding = (await page.textContent('#cavalith-serve li')).split('\n')[0];
    check(/^game\.bd:23:\d+: warning: cave 1: .*CaveDlay=12.* \[ignored-key\]$/.test(finding),
          `the finding as --check prints it: "${finding}"`);
    const beside = await page.evaluate(() => {
      const list = document.querySelector('.cavalith-found');
      return list ? list.closest('.card') === document.images[0].closest('.card') : false;
    });
    check(beside, 'the finding beside the card of its cave');
    const good = sha((await body(port, '/' + picture)).body);

    // A broken file: the error with its line, the last good pictures still served.
    loaded = reload();
    save(game, misspelt.split('\n').slice(0, 40).join('\n') + '\n');
    await loaded;
    const errors = await page.$$eval('#cavalith-serve .cavalith-error', (l) => l.map((e) => e.textContent));
    check(errors.some((e) => /^game\.bd:\d+:\d+: error: .*\[error-\d+\]$/.test(e.split('\n')[0])),
          `the error with its line: ${JSON.stringify(errors)}`);
    const kept = await body(port, '/' + picture);
    check(kept.status === 200 && sha(kept.body) === good, 'the last good picture still served');
    check(await page.evaluate(() => document.images.length > 0), 'the last good page shown');

    // The next good save brings the pictures back.
    loaded = reload();
    save(game, original);
    await loaded;
    check(sha((await body(port, '/' + picture)).body) === before, 'the good save brings them back');
    check(await page.$('#cavalith-serve .cavalith-error') === null, 'the error is gone');
  } finally {
    await browser.close();
  }

  // --- Ctrl+C during a conversion ------------------------------------------------------------
  save(game, original.replace('Colors=Brown Gray3 White', 'Colors=Blue Gray3 White'));
  await new Promise((r) => setTimeout(r, 150));
  const interrupted = Date.now();
  program.kill('SIGINT');
  const { code, signal } = await Promise.race([
    ended, new Promise((r) => setTimeout(() => r({ code: 'still running' }), 2000))]);
  check(signal === 'SIGINT', `ended by SIGINT within 2 s (code ${code}, signal ${signal}, ` +
        `${Date.now() - interrupted} ms)`);
  if (signal !== 'SIGINT') program.kill('SIGKILL');
  const problems = outputsWhole(dir);
  check(problems.length === 0, `every output whole, no temporary file ${problems.join(', ')}`);
  check(stderr === '', 'nothing on standard error');
  fs.rmSync(dir, { recursive: true, force: true });
  if (failures.length > 0) {
    console.log(`${failures.length} checks failed:\n  ${failures.join('\n  ')}`);
    process.exit(1);
  }
  console.log('the preview passed every check');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
