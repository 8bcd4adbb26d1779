/*
 * Fills the search driver's scanner hooks with lambdas that call the HTML link reader and the item
 * scanner. Each call builds a fresh context from the driver's current state, so settings changed
 * between files are seen. The driver's skip flag and hit counter are shared with the scanner by
 * pointer. The standard-input variants override the multi-file and binary-check switches.
 */
#include "search/scanners.h"

#include "engine/html_links.h"
#include "engine/item_scanner.h"
#include "search/search_driver.h"

namespace lt {

namespace {

HtmlLinkContext HtmlContext(SearchDriver& d) {
  HtmlLinkContext ctx(d.list(), d.scanSettings(), d.restrictions());
  ctx.switches = {true, true, true};  // href, src and action
  ctx.baseUrl = d.baseUrl;
  ctx.skipFile = &d.skipFileFlag;
  ctx.hitCount = &d.hitCount;
  // Two or more selected files marks rows as coming from several files.
  ctx.multipleFiles = d.selectedFileCount >= 2;
  ctx.fileColumnText = d.RunFileColumnText();
  return ctx;
}

ItemScanContext ItemContext(SearchDriver& d) {
  ItemScanContext ctx(d.list(), d.scanSettings(), d.restrictions());
  ctx.hex = d.options().hex;
  ctx.skipFile = &d.skipFileFlag;
  ctx.hitCount = &d.hitCount;
  ctx.multipleFiles = d.selectedFileCount >= 2;
  // The non-binary check applies only to directory searches using the non-binary mask mode.
  ctx.nonBinaryCheck = !d.searchFromFiles && d.filter.maskMode == kMaskNonBinary;
  ctx.fileColumnText = d.RunFileColumnText();
  return ctx;
}

}  // namespace

void InstallScanners(SearchDriver& driver) {
  driver.seams.titleReader = MakeLinkTitleReader();
  driver.seams.extractHtmlLinks = [](SearchDriver& d, const std::string& path) {
    HtmlLinkContext ctx = HtmlContext(d);
    return ExtractHtmlLinks(ctx, path);
  };
  driver.seams.stdinHtmlLinks = [](SearchDriver& d, ByteStream& stream) {
    HtmlLinkContext ctx = HtmlContext(d);
    // Standard input is one stream, so its rows are never marked as from several files.
    ctx.multipleFiles = false;
    ExtractHtmlLinksFromStream(ctx, stream);
  };
  driver.seams.scanItems = [](SearchDriver& d, const std::string& path, int keepColumns) {
    ItemScanContext ctx = ItemContext(d);
    return ScanFileForItems(ctx, path, keepColumns);
  };
  driver.seams.stdinItems = [](SearchDriver& d, ByteStream& stream) {
    ItemScanContext ctx = ItemContext(d);
    ctx.multipleFiles = false;
    // A stream is scanned even when it holds binary data.
    ctx.nonBinaryCheck = false;
    ScanStreamForItems(ctx, stream);
  };
}

}  // namespace lt
