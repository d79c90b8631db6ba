// The text of every page of a PDF file as pdf.js's text layer gives it (the viewer in Firefox):
// each page's items in order, an item's end of line as a line feed, a form feed after each page.
//
//   node pdfjs_text.js PDFJS-FOLDER FILE.pdf
//
// PDFJS-FOLDER holds node_modules/pdfjs-dist (its legacy build runs under node).
const path = require("path");
const fs = require("fs");

async function main() {
  const [folder, file] = process.argv.slice(2);
  const pdfjs = require(path.join(folder, "node_modules", "pdfjs-dist", "legacy", "build", "pdf.js"));
  const document = await pdfjs.getDocument({
    data: new Uint8Array(fs.readFileSync(file)),
    useSystemFonts: false,
    verbosity: 0,
  }).promise;
  let text = "";
  for (let number = 1; number <= document.numPages; ++number) {
    const page = await document.getPage(number);
    const content = await page.getTextContent();
    for (const item of content.items) {
      text += item.str + (item.hasEOL ? "\n" : "");
    }
    text += "\n\f";
  }
  process.stdout.write(text);
}

main().catch((failure) => {
  process.stderr.write(String(failure && failure.stack ? failure.stack : failure) + "\n");
  process.exit(1);
});
