// Runs the Khronos glTF validator on each file named: one line per file, "<file> <errors> <warnings>",
// followed by the errors and warnings themselves. Usage: node validate_gltf.js VALIDATOR_DIR FILE...
'use strict';
const fs = require('fs');
const validator = require(process.argv[2]);

(async () => {
    for (const file of process.argv.slice(3)) {
        const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)));
        const issues = report.issues;
        console.log(`${file} ${issues.numErrors} ${issues.numWarnings}`);
        for (const m of issues.messages)
            if (m.severity <= 1) console.log(`  ${m.code} ${m.pointer || ''}: ${m.message}`);
    }
})().catch((error) => {
    console.log(`validator failed: ${error}`);
    process.exit(1);
});
