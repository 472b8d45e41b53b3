// Checks SARIF logs that "cavalith --check --check-format sarif" wrote against the SARIF 2.1.0
// schema (the one @microsoft/jest-sarif ships), and that each is strict UTF-8 with the results
// expected.
//
//   node check_sarif.js LOG RESULTS [LOG RESULTS...]
//
// RESULTS is the number of results the log must hold, or "+" for at least one. Exits 0 when
// every log passes.
const fs = require("fs");
const path = require("path");

const sarifHome = path.dirname(require.resolve("@microsoft/jest-sarif/package.json"));
// The validator the schema's package itself uses, which reads its draft-04 schema.
const Ajv = require(require.resolve("ajv", { paths: [sarifHome] }));
const draft4 = require(require.resolve("ajv/lib/refs/json-schema-draft-04.json", {
  paths: [sarifHome],
}));
const schema = require(path.join(sarifHome, "lib/schemas/sarif-2.1.0-rtm.5.json"));

const ajv = new Ajv({ schemaId: "auto", validateSchema: false, allErrors: true });
ajv.addMetaSchema(draft4);
const validate = ajv.compile(schema);

let failed = 0;
const args = process.argv.slice(2);
if (args.length === 0 || args.length % 2 !== 0) {
  console.error("usage: node check_sarif.js LOG RESULTS [LOG RESULTS...]");
  process.exit(2);
}
for (let i = 0; i < args.length; i += 2) {
  const [file, want] = [args[i], args[i + 1]];
  const problems = [];
  let log = null;
  try {
    const text = new TextDecoder("utf-8", { fatal: true }).decode(fs.readFileSync(file));
    if (/[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f]/.test(text)) {
      problems.push("a raw control character");
    }
    log = JSON.parse(text);
  } catch (error) {
    problems.push(`not a JSON document in UTF-8: ${error.message}`);
  }
  if (log !== null) {
    if (!validate(log)) {
      for (const e of validate.errors.slice(0, 5)) {
        problems.push(`${e.dataPath || e.instancePath || "/"} ${e.message}`);
      }
    }
    const results = log.runs && log.runs[0] && log.runs[0].results ? log.runs[0].results : [];
    if (want === "+" ? results.length === 0 : results.length !== Number(want)) {
      problems.push(`${results.length} results, want ${want}`);
    }
    for (const r of results) {
      const region = r.locations[0].physicalLocation.region;
      if (!(region.startLine >= 1 && region.startColumn >= 1)) problems.push("a result without its place");
    }
  }
  if (problems.length > 0) {
    failed += 1;
    console.log(`${path.basename(file)}: ${problems.join("; ")}`);
  } else {
    console.log(`${path.basename(file)}: valid SARIF 2.1.0`);
  }
}
process.exit(failed === 0 ? 0 : 1);
