// The peer a user would write for the same job: puppeteer-core driving one
// kept-running Chromium, JOBS pages at once, each address loaded to its load
// event and printed (Letter, 0.4 in margins, backgrounds) or shot at
// 1280x800, or its source written out (html). Two halves of the PDF job show
// what Chromium itself takes, whoever drives it: loads (each address loaded,
// nothing printed) and prints (the first address loaded once, printed once
// per entry, nothing written). Usage:
// node puppeteer_batch.mjs LIST OUTDIR pdf|screenshot|html|loads|prints JOBS
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [list, outDir, format, jobs] = process.argv.slice(2);
const urls = fs.readFileSync(list, 'utf8').split('\n').filter(Boolean);
fs.mkdirSync(outDir, { recursive: true });
const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    // 'shell' for Chromium's headless shell, the old headless mode.
    headless: process.env.HEADLESS === 'shell' ? 'shell' : true,
    // As root Chromium has no sandbox unless started as another account,
    // which the program does and this script does not.
    args: process.getuid() === 0 ? ['--no-sandbox', '--disable-gpu'] : ['--disable-gpu'],
});
let next = 0;
async function worker() {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    const print = { format: 'Letter', printBackground: true,
                    margin: { top: '0.4in', bottom: '0.4in', left: '0.4in', right: '0.4in' } };
    if (format === 'prints')
        await page.goto(urls[0], { waitUntil: 'load' });
    while (next < urls.length) {
        const index = next++;
        if (format === 'prints') {
            await page.pdf(print);
            continue;
        }
        await page.goto(urls[index], { waitUntil: 'load' });
        const file = path.join(outDir, String(index + 1).padStart(6, '0'));
        if (format === 'loads')
            continue;
        if (format === 'pdf')
            await page.pdf({ path: file + '.pdf', ...print });
        else if (format === 'html')
            fs.writeFileSync(file + '.html', await page.content());
        else
            await page.screenshot({ path: file + '.png' });
    }
    await page.close();
}
await Promise.all(Array.from({ length: Number(jobs) }, worker));
await browser.close();
