// A web test file that cannot run ends at once and says why: a browser that is missing or will
// not start, or a page that never draws. Each case runs a real test file in a child node with a
// temporary folder of its own, which must be empty afterwards.
'use strict';

const {describe, test} = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const FILE = path.join(__dirname, 'startup_test.js');
const LIMIT_MS = 30000;

// Runs the test file with `env` added; resolves to {code, signal, output}.
function runFile(env) {
  // Without the runner's own mark, which would make the child skip its file.
  const {NODE_TEST_CONTEXT, ...inherited} = process.env;
  return new Promise((resolve) => {
    childProcess.execFile(process.execPath, ['--test', FILE], {env: {...inherited, ...env}, timeout: LIMIT_MS},
                          (error, stdout, stderr) => {
                            resolve({code: error ? error.code : 0, signal: error ? error.signal : null, output: stdout + stderr});
                          });
  });
}

describe('a test file that cannot run', () => {
  const cases = [
    {name: 'a browser that does not exist', browser: '/nonexistent/chromium', reason: /^\/nonexistent\/chromium could not start: ./},
    {name: 'a browser that ends at once', browser: '/bin/false', reason: /^\/bin\/false could not start: ./},
    {name: 'a page that never draws', page: '<!doctype html><canvas id="canvas"></canvas><p id="message"></p><script>throw new Error("no viewer here")</script>',
     reason: /^the page never drew: .*no viewer here/},
  ];
  for (const c of cases) {
    test(`${c.name}: fails within ${LIMIT_MS / 1000} s, says why in one line, leaves nothing behind`, async () => {
      const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'icosphere-failure-'));
      try {
        const env = {TMPDIR: path.join(tmp, 'tmp')};
        fs.mkdirSync(env.TMPDIR);
        if (c.browser) env.ICOSPHERE_BROWSER = c.browser;
        if (c.page) {
          env.ICOSPHERE_PAGE_DIR = path.join(tmp, 'page');
          fs.mkdirSync(env.ICOSPHERE_PAGE_DIR);
          fs.writeFileSync(path.join(env.ICOSPHERE_PAGE_DIR, 'index.html'), c.page);
        }
        const run = await runFile(env);
        assert.equal(run.signal, null, `still running after ${LIMIT_MS} ms:\n${run.output}`);
        assert.notEqual(run.code, 0, run.output);
        // The one line on standard error, which the runner passes on as a comment.
        const said = run.output.split('\n').map((l) => /^(?:# )?web tests: (.*)$/.exec(l)).filter(Boolean);
        assert.equal(said.length, 1, run.output);
        assert.match(said[0][1], c.reason);
        assert.deepEqual(fs.readdirSync(env.TMPDIR), [], 'the temporary folder is empty');
      } finally {
        fs.rmSync(tmp, {recursive: true, force: true});
      }
    });
  }
});
