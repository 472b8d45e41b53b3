// Opens a page that Cavalith wrote in headless Chromium and checks that it renders: the page is
// an HTML5 document in UTF-8, every cave card is there with the name of its cave, every picture
// (BMP or PNG, by --format) has loaded at the size its header gives and is shown at a whole
// multiple of it in a desktop window, no picture shows a colour that it does not hold (no
// smoothing) on a desktop or a phone, the light and the dark colour scheme and the print rules
// apply, and nothing overflows a narrow window. The texts of the cave file show as they stand
// (the game's name as the heading and the title, each cave's name on its card), and nothing of
// them runs: a cave file may carry markup and script in its texts. Pictures are found by their
// names on the page, which are URL paths of the files' bytes, whatever characters they hold.
// Every picture has its size before it loads (the page does not grow as they come in), in a
// desktop and a phone window; printed on A4 and Letter, the cards come two to a page, none
// split; a cave without a name is headed by its number.
//
//   node check_page.js --page DIR/game.html --cave-file DIR/game.bd [--format bmp|png]
//                      [--size 648x360] [--screenshot out.png] [--narrow-screenshot out.png]
//
// --page may also name the folder DIR that holds the page as its only .html file: a name that
// is not UTF-8 cannot come through the command line to node unchanged.
//
// Chromium is the one found on PATH (chromium or chromium-browser), or the one that
// CHROMIUM names. Exits 0 when every check passes, 1 with a list of failures otherwise.
'use strict';

const fs = require('fs');
const zlib = require('zlib');
const path = require('path');
const { execFileSync } = require('child_process');
const { chromium } = require('playwright-core');

const kChromiumFlags = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

function parseArgs(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i];
    if (!key.startsWith('--') || i + 1 >= argv.length) throw new Error(`bad argument ${key}`);
    args[key.slice(2)] = argv[i + 1];
  }
  if (!args.page || !args['cave-file']) throw new Error('--page and --cave-file are needed');
  return args;
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch (e) {
      // not this name
    }
  }
  throw new Error('no chromium on PATH');
}

// The game's name (the last "Name=" or "name=" line of the game block) and the names of the caves
// in file order (the last such line of each [cave] section).
function fileNames(caveFile) {
  const names = [];
  let game = '';
  let inGame = false;
  let inCave = false;
  // The page passes the file's bytes through and declares UTF-8; read them the same way.
  const text = new TextDecoder('utf-8').decode(fs.readFileSync(caveFile));
  for (const line of text.split('\n')) {
    const text = line.replace(/\r$/, '');
    if (['[game]', '[GAME]', '[Game]'].includes(text)) {
      inGame = true;
    } else if (['[cave]', '[CAVE]', '[Cave]'].includes(text)) {
      inGame = false;
      inCave = true;
      names.push('');
    } else if (['[/cave]', '[/CAVE]', '[/Cave]'].includes(text)) {
      inCave = false;
    } else if (text.startsWith('Name=') || text.startsWith('name=')) {
      if (inCave) names[names.length - 1] = text.slice(5);
      else if (inGame) game = text.slice(5);
    }
  }
  return { game, names };
}

// The bytes that a URL path names: "%" and two hex digits a byte, every other character its
// UTF-8 bytes. Null when the path is not in the form the page writes: only the letters, the
// digits, "-", ".", "_", "~" and "%XX" with capital hex digits.
function urlPathBytes(text) {
  if (!/^(?:[A-Za-z0-9._~-]|%[0-9A-F]{2})*$/.test(text)) return null;
  const bytes = [];
  for (let i = 0; i < text.length; ++i) {
    if (text[i] === '%') {
      bytes.push(parseInt(text.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      bytes.push(text.charCodeAt(i));
    }
  }
  return Buffer.from(bytes);
}

// A file URL for a path given as bytes: every byte but "/" and the unreserved ones encoded.
function fileUrl(bytes) {
  let url = 'file://';
  for (const b of bytes) {
    const c = String.fromCharCode(b);
    url += /[A-Za-z0-9._~\/-]/.test(c) ? c : `%${b.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return url;
}

// Width and height from the header of a 24-bit BMP file.
function bmpSize(file) {
  const header = fs.readFileSync(file).subarray(0, 26);
  if (header.toString('latin1', 0, 2) !== 'BM') throw new Error(`${file} is no BMP`);
  return { width: header.readInt32LE(18), height: Math.abs(header.readInt32LE(22)) };
}

// Width and height from the IHDR chunk of a PNG file.
function pngSize(file) {
  const header = fs.readFileSync(file).subarray(0, 24);
  if (header.toString('latin1', 1, 4) !== 'PNG' || header.toString('latin1', 12, 16) !== 'IHDR') {
    throw new Error(`${file} is no PNG`);
  }
  return { width: header.readUInt32BE(16), height: header.readUInt32BE(20) };
}

// The distinct colours (as 0xRRGGBB) of a screenshot, an 8-bit RGB or RGBA PNG, not interlaced,
// but for a margin around it: the edges of an element at a fractional position are blended with
// what lies beside it, and the card's rounded corners cut into the picture.
function screenshotColors(png, margin) {
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) {
        throw new Error('screenshot is no 8-bit RGB or RGBA PNG');
      }
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const row = Buffer.alloc(stride), above = Buffer.alloc(stride);
  const colors = new Set();
  for (let y = 0; y < height; ++y) {
    const line = raw.subarray(y * (stride + 1), (y + 1) * (stride + 1));
    const filter = line[0];
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0;
      const b = above[i];
      const c = i >= channels ? above[i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = (line[1 + i] + predicted) & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      const o = x * channels;
      const inside = x >= margin && x < width - margin && y >= margin && y < height - margin;
      if (inside) colors.add((row[o] << 16) | (row[o + 1] << 8) | row[o + 2]);
    }
    row.copy(above);
  }
  return colors;
}

// The colours of a picture file: every pixel of a 24-bit BMP, or the palette of an indexed PNG.
function fileColors(file) {
  const bytes = fs.readFileSync(file);
  const colors = new Set();
  if (bytes.toString('latin1', 0, 2) === 'BM') {
    const width = bytes.readInt32LE(18), height = Math.abs(bytes.readInt32LE(22));
    const rowSize = Math.floor((width * 3 + 3) / 4) * 4;
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const o = 54 + y * rowSize + x * 3;
        colors.add((bytes[o + 2] << 16) | (bytes[o + 1] << 8) | bytes[o]);
      }
    }
    return colors;
  }
  for (let at = 8; at < bytes.length; at += 12 + bytes.readUInt32BE(at)) {
    if (bytes.toString('latin1', at + 4, at + 8) !== 'PLTE') continue;
    const length = bytes.readUInt32BE(at);
    for (let i = at + 8; i < at + 8 + length; i += 3) {
      colors.add((bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2]);
    }
  }
  return colors;
}

// Fails when the picture as shown on the screen holds colours that the picture does not.
async function checkShownColors(img, file, label, fail) {
  await img.scrollIntoViewIfNeeded();
  const own = fileColors(file);
  const shown = screenshotColors(await img.screenshot(), 16);
  const foreign = [...shown].filter((c) => !own.has(c));
  if (foreign.length > 0) {
    fail(`${label}: shows ${shown.size} colours, ${foreign.length} of them not in the picture ` +
         `(${own.size} colours): smoothed`);
  }
}

// Relative luminance of a computed CSS colour "rgb(r, g, b)".
function luminance(css) {
  const [r, g, b] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
  return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
}

async function bodyColors(page) {
  return page.evaluate(() => {
    const style = getComputedStyle(document.body);
    const card = document.querySelector('.card');
    return {
      background: style.backgroundColor,
      text: style.color,
      cardBreak: card ? getComputedStyle(card).breakInside : '',
    };
  });
}

// Dark and light colour schemes, light text on a dark page and the other way round; printed,
// dark text on white and no card split over two pages. Leaves the page printed in the dark
// scheme.
async function checkColourSchemes(page, fail) {
  for (const scheme of ['dark', 'light']) {
    await page.emulateMedia({ colorScheme: scheme });
    const colors = await bodyColors(page);
    const pageLight = luminance(colors.background), textLight = luminance(colors.text);
    if (scheme === 'dark' ? !(pageLight < 0.2 && textLight > 0.7)
                          : !(pageLight > 0.8 && textLight < 0.3)) {
      fail(`${scheme} colour scheme: text ${colors.text} on ${colors.background}`);
    }
  }
  await page.emulateMedia({ media: 'print', colorScheme: 'dark' });
  const printed = await bodyColors(page);
  if (luminance(printed.background) < 0.99 || luminance(printed.text) > 0.1) {
    fail(`printed: text ${printed.text} on ${printed.background}`);
  }
  if (printed.cardBreak !== 'avoid') fail(`printed: cards break ${printed.cardBreak}`);
}

// Chromium, headless, as the checks run it.
function launchChromium() {
  return chromium.launch({ executablePath: findChromium(), headless: true, args: kChromiumFlags });
}

// Opens url in a desktop window of browser as a new user has it, every error of the page
// gathered in pageErrors. Anything of the cave file's texts that ran would set
// window.cavalithInjected.
async function openWatchedPage(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') pageErrors.push(m.text());
  });
  page.on('requestfailed', (r) => pageErrors.push(`request failed: ${r.url()}`));
  await page.addInitScript(() => {
    window.cavalithInjected = undefined;
  });
  await page.goto(url, { waitUntil: 'load' });
  return { context, page, pageErrors };
}

// Checks that the page is a standards-mode HTML5 document in UTF-8 with a language and a
// viewport; its title.
async function checkDocument(page, fail) {
  const doc = await page.evaluate(() => ({
    doctype: document.doctype ? document.doctype.name : null,
    mode: document.compatMode,
    charset: document.characterSet,
    lang: document.documentElement.lang,
    viewport: !!document.querySelector('meta[name="viewport"]'),
    title: document.title,
  }));
  if (doc.doctype !== 'html' || doc.mode !== 'CSS1Compat') {
    fail(`not a standards-mode HTML5 document (${doc.doctype}, ${doc.mode})`);
  }
  if (doc.charset !== 'UTF-8') fail(`character set ${doc.charset}, not UTF-8`);
  if (!doc.lang) fail('no lang on the html element');
  if (!doc.viewport) fail('no viewport meta element');
  return doc.title;
}

// Checks, right after the page has loaded and before the lazy pictures below the window have,
// that every picture has its box: the file's size in its width and height attributes, shown in
// the file's shape. On a long page at least one picture must still be loading, or the check would
// prove nothing.
// Returns the page's height then.
async function sizesBeforeLoad(page, fileOf, pictureSize, window, fail) {
  const boxes = await page.evaluate(() =>
    [...document.querySelectorAll('article.card img')].map((im) => ({
      src: im.getAttribute('src'),
      width: im.getAttribute('width'),
      height: im.getAttribute('height'),
      loaded: im.complete && im.naturalWidth > 0,
      shownWidth: im.getBoundingClientRect().width,
      shownHeight: im.getBoundingClientRect().height,
    })),
  );
  const pending = boxes.filter((b) => !b.loaded).length;
  // A few cards all lie within the distance at which the browser loads lazy pictures at once; a
  // page of many (the example game's 16) must still have some coming.
  if (boxes.length >= 8 && pending === 0) fail(`${window}: every picture had loaded at once`);
  for (const b of boxes) {
    const label = `${window}, ${b.src} before it loaded`;
    const file = fileOf(b.src);
    if (file === null) {
      fail(`${label}: its picture is none of the files written`);
      continue;
    }
    const size = pictureSize(file);
    if (Number(b.width) !== size.width || Number(b.height) !== size.height) {
      fail(`${label}: width="${b.width}" height="${b.height}", the file is ${size.width}x${size.height}`);
    }
    if (!(b.shownWidth > 0) ||
        Math.abs(b.shownHeight - (b.shownWidth * size.height) / size.width) > 1) {
      fail(`${label}: a box of ${b.shownWidth}x${b.shownHeight}, not of the picture's shape`);
    }
  }
  return page.evaluate(() => document.documentElement.scrollHeight);
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  let folder, pageName;
  if (fs.statSync(args.page).isDirectory()) {
    folder = path.resolve(args.page);
    const pages = fs.readdirSync(folder, { encoding: 'buffer' })
      .filter((f) => f.toString('latin1').endsWith('.html'));
    if (pages.length !== 1) throw new Error(`${pages.length} pages in ${folder}, not one`);
    pageName = pages[0];
  } else {
    folder = path.dirname(path.resolve(args.page));
    pageName = Buffer.from(path.basename(args.page));
  }
  // Files are named by their bytes, so a name that is not UTF-8 stays whole.
  const inFolder = (name) => Buffer.concat([Buffer.from(folder + '/'), name]);
  const { game: gameName, names } = fileNames(args['cave-file']);
  const format = args.format || 'bmp';
  if (format !== 'bmp' && format !== 'png') throw new Error(`--format ${format}: bmp or png`);
  const pictureSize = format === 'png' ? pngSize : bmpSize;
  // Each picture by its name's bytes, as a latin1 string (one character a byte).
  const pictures = fs.readdirSync(folder, { encoding: 'buffer' })
    .map((f) => f.toString('latin1'))
    .filter((f) => f.endsWith(`.${format}`))
    .sort();
  const pictureFile = (key) => inFolder(Buffer.from(key, 'latin1'));
  // The picture that a name on the page leads to, as such a key; null for a malformed name.
  const pictureOf = (src) => {
    const bytes = src === null ? null : urlPathBytes(src);
    return bytes === null ? null : bytes.toString('latin1');
  };
  // The file of a name on the page; null for a name that leads to none of the pictures.
  const fileOf = (src) => {
    const picture = pictureOf(src);
    return picture === null || !pictures.includes(picture) ? null : pictureFile(picture);
  };
  const failures = [];
  const fail = (text) => failures.push(text);

  if (pictures.length === 0) fail('the run wrote no pictures');
  let expectedSize = null;
  if (args.size) {
    const [w, h] = args.size.split('x').map(Number);
    expectedSize = { width: w, height: h };
  }

  const browser = await launchChromium();
  try {
    const { page, pageErrors } = await openWatchedPage(browser, fileUrl(inFolder(pageName)));
    const beforeLoad = await sizesBeforeLoad(page, fileOf, pictureSize, 'desktop', fail);

    const title = await checkDocument(page, fail);
    const heading = await page.evaluate(
      () => (document.querySelector('h1') || {}).textContent || '');
    // The game's name as it stands in the cave file, markup and all, as text.
    if (heading !== gameName) fail(`the heading is "${heading}", the game "${gameName}"`);
    if (!title.startsWith(gameName)) fail(`the title "${title}" lacks "${gameName}"`);

    // Pictures load lazily: bring each card into view and wait for its picture.
    const cards = page.locator('article.card');
    const count = await cards.count();
    if (count !== pictures.length) {
      fail(`${count} cave cards for ${pictures.length} pictures`);
    }
    const seen = new Set();
    let loaded = 0;
    for (let i = 0; i < count; ++i) {
      const card = cards.nth(i);
      const img = card.locator('img');
      await card.scrollIntoViewIfNeeded();
      try {
        // Waits for the load or error event, at most 15 seconds; the state is checked below.
        await img.evaluate((el) =>
          el.complete
            ? true
            : new Promise((resolve) => {
                el.addEventListener('load', resolve, { once: true });
                el.addEventListener('error', resolve, { once: true });
                setTimeout(resolve, 15000);
              }),
        );
      } catch (e) {
        fail(`card ${i + 1}: ${e.message}`);
      }
      const info = await card.evaluate((el) => {
        const im = el.querySelector('img');
        const link = el.querySelector('a');
        const h2 = el.querySelector('h2');
        const name = el.querySelector('h2 .name');
        return {
          src: im ? im.getAttribute('src') : null,
          alt: im ? im.getAttribute('alt') : '',
          complete: im ? im.complete : false,
          naturalWidth: im ? im.naturalWidth : 0,
          naturalHeight: im ? im.naturalHeight : 0,
          shownWidth: im ? im.getBoundingClientRect().width : 0,
          shownHeight: im ? im.getBoundingClientRect().height : 0,
          href: link ? link.getAttribute('href') : null,
          name: name ? name.textContent : '',
          heading: h2 ? h2.innerText.trim() : '',
          type: el.classList.contains('Intermission') ? 'Intermission' : 'Cave',
        };
      });
      const label = `card ${i + 1} (${info.src})`;
      const picture = pictureOf(info.src);
      if (picture === null || !pictures.includes(picture)) {
        fail(`${label}: its picture is none of the files written`);
        continue;
      }
      if (seen.has(picture)) fail(`${label}: a second card for the same picture`);
      seen.add(picture);
      if (!info.alt) fail(`${label}: no alt text`);
      if (info.href !== info.src) fail(`${label}: links to ${info.href}`);
      const size = pictureSize(pictureFile(picture));
      if (!info.complete || info.naturalWidth !== size.width || info.naturalHeight !== size.height) {
        fail(`${label}: loaded ${info.complete} at ${info.naturalWidth}x${info.naturalHeight}, ` +
             `file is ${size.width}x${size.height}`);
      } else {
        ++loaded;
      }
      if (expectedSize && (size.width !== expectedSize.width || size.height !== expectedSize.height)) {
        fail(`${label}: picture is ${size.width}x${size.height}, not ${args.size}`);
      }
      // Shown without distortion, and on a desktop by a whole factor: each picture pixel is a
      // square of whole screen pixels.
      if (info.shownWidth > 0 &&
          Math.abs(info.shownHeight / info.shownWidth - size.height / size.width) > 0.01) {
        fail(`${label}: shown at ${info.shownWidth}x${info.shownHeight}, out of shape`);
      }
      const factor = info.shownWidth / size.width;
      if (factor < 1 || factor !== Math.round(factor) ||
          info.shownHeight !== factor * size.height) {
        fail(`${label}: shown at ${info.shownWidth}x${info.shownHeight} in a 1400px window, ` +
             `not a whole multiple of ${size.width}x${size.height}`);
      }
      if (i < 3) await checkShownColors(img, pictureFile(picture), `${label}, desktop`, fail);
      const m = /_cave(\d+)/.exec(info.src);
      const cave = m ? Number(m[1]) : 0;
      if (cave < 1 || cave > names.length || info.name !== names[cave - 1]) {
        fail(`${label}: names the cave "${info.name}", the file has "${names[cave - 1]}"`);
      }
      // The heading shows the name, or for a cave without one its number.
      const heading = names[cave - 1] || `${info.type} ${cave}`;
      if (info.heading !== heading) fail(`${label}: headed "${info.heading}", not "${heading}"`);
    }
    for (const p of pictures) {
      if (!seen.has(p)) fail(`no card shows ${p}`);
    }
    // Nothing moved as the pictures came in.
    const afterLoad = await page.evaluate(() => document.documentElement.scrollHeight);
    if (afterLoad !== beforeLoad) {
      fail(`the page grew from ${beforeLoad} to ${afterLoad}px as its pictures loaded`);
    }
    const injected = await page.evaluate(() => window.cavalithInjected);
    if (injected !== undefined) fail(`a text of the cave file ran as script (${injected})`);
    const scripts = await page.evaluate(() => document.scripts.length);
    if (scripts !== 0) fail(`the page holds ${scripts} script elements`);
    if (args.screenshot) await page.screenshot({ path: args.screenshot, fullPage: true });

    // A phone opening the page: every picture has its size before it loads there too.
    {
      const phone = await browser.newContext({ viewport: { width: 390, height: 844 } });
      const phonePage = await phone.newPage();
      await phonePage.goto(fileUrl(inFolder(pageName)), { waitUntil: 'load' });
      await sizesBeforeLoad(phonePage, fileOf, pictureSize, 'phone', fail);
      await phone.close();
    }

    // A phone-sized window: one column, nothing wider than the window.
    await page.setViewportSize({ width: 390, height: 844 });
    await page.evaluate(() => window.scrollTo(0, 0));
    const overflow = await page.evaluate(
      () => document.documentElement.scrollWidth - document.documentElement.clientWidth,
    );
    if (overflow > 0) fail(`the page is ${overflow}px wider than a 390px window`);
    for (let i = 0; i < Math.min(count, 3); ++i) {
      const img = cards.nth(i).locator('img');
      const file = pictureFile(pictureOf(await img.getAttribute('src')));
      await checkShownColors(img, file, `card ${i + 1}, phone`, fail);
    }

    await checkColourSchemes(page, fail);
    // Two cards a page, none split: with a page break after every second card, a card that
    // did not fit or was split would add a page.
    for (const format of ['A4', 'Letter']) {
      const pdf = await page.pdf({ format, printBackground: false });
      const pages = (pdf.toString('latin1').match(/\/Type\s*\/Page\b/g) || []).length;
      const wanted = Math.ceil(count / 2);
      if (pages !== wanted) fail(`printed on ${format}: ${pages} pages for ${count} cards, not ${wanted}`);
    }
    await page.emulateMedia({ media: 'screen', colorScheme: null });
    if (args['narrow-screenshot']) {
      await page.screenshot({ path: args['narrow-screenshot'], fullPage: false });
    }
    for (const e of pageErrors) fail(`page error: ${e}`);
    console.log(`${count} cave cards, ${loaded} ${format.toUpperCase()} pictures loaded at their ` +
                `natural size, title "${title}"`);
  } finally {
    await browser.close();
  }
  if (failures.length > 0) {
    for (const f of failures) console.log(`FAIL: ${f}`);
    process.exit(1);
  }
  console.log('browser check passed');
}

// The helpers that the index check (check_index.js) shares.
module.exports = {
  fileNames, urlPathBytes, fileUrl, bmpSize, pngSize, checkShownColors, checkColourSchemes,
  launchChromium, openWatchedPage, checkDocument,
};

if (require.main === module) {
  main().catch((e) => {
    console.log(`FAIL: ${e.stack || e}`);
    process.exit(1);
  });
}
