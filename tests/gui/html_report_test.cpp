// The HTML report read by a strict parser: Qt's XML reader refuses crossed
// or unclosed elements, unquoted attributes and undefined entities, so a
// report it reads whole is well-formed.
#include <gtest/gtest.h>

#include <QStringList>
#include <QXmlStreamReader>
#include <string>
#include <vector>

#include "export/list_export.h"
#include "platform/list_view.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"

namespace lt {
namespace {

std::string Report(const std::vector<std::string>& captions,
                   const std::vector<std::vector<std::string>>& rows, bool domainView,
                   const char* a6) {
  testing::ScratchDir dir("html_report");
  ListView view;
  for (std::size_t c = 0; c < captions.size(); ++c)
    view.InsertColumn(static_cast<int>(c), captions[c], 100);
  for (const auto& row : rows) {
    const int r = view.InsertRow(view.RowCount(), row[0], 0, 0);
    for (std::size_t c = 1; c < row.size(); ++c) view.SetCellText(r, static_cast<int>(c), row[c]);
  }
  ExportSource src;
  src.view = &view;
  src.domainView = domainView;
  src.description = "docs/*.htm & <more>";
  src.searchString = "a<b";
  testing::RecordingUi ui;
  const std::string path = dir.Path("report.htm");
  EXPECT_EQ(SaveListHtml(src, ExportSettings::FromStored("111", "1", a6), {path, false, false}, ui),
            static_cast<int>(rows.size()));
  return testing::ReadFile(path);
}

// The element names in document order, or the parser's error.
QStringList Parse(const std::string& html, QString& error) {
  // The document type line is HTML's, not XML's: the rest must stand alone.
  const std::string body = html.substr(html.find("<html>"));
  QXmlStreamReader xml(QByteArray::fromStdString(body));
  QStringList names;
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement) names << xml.name().toString();
  }
  if (xml.hasError()) error = xml.errorString() + QString(" at line %1").arg(xml.lineNumber());
  return names;
}

TEST(HtmlReport, IsWellFormedInEveryLayout) {
  const struct {
    const char* name;
    std::vector<std::string> captions;
    std::vector<std::vector<std::string>> rows;
    bool domainView;
    const char* a6;
  } cases[] = {
      {"one cell per column",
       {"Url", "Title", "File"},
       {{"http://a.example/?q=1&r=\"2\"", "<b>bold</b> & 'quoted'", "/tmp/x.txt"},
        {"www.example.org", "", "javascript:alert(1)"},
        {"plain", "caf\xc3\xa9 \xe2\x82\xac", ""}},
       false,
       "1;-++-;;"},
      {"one cell per row", {"Url", "Title"}, {{"http://a.example/", "T1"}, {"", "only"}}, false,
       "0;-++-;;"},
      {"domain view with hits", {"Domain", "Hits"}, {{"http://a.com", "5"}, {"http://b.com", "7"}},
       true, "0;-++-;;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string html = Report(c.captions, c.rows, c.domainView, c.a6);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\r\n", 0), 0u);
    QString error;
    const QStringList names = Parse(html, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << html;
    // meta and title inside head, the table inside body.
    ASSERT_GE(names.size(), 6);
    EXPECT_EQ(names.mid(0, 5), (QStringList{"html", "head", "meta", "meta", "title"}));
    EXPECT_LT(names.indexOf("style"), names.indexOf("body"));
    EXPECT_GT(names.indexOf("table"), names.indexOf("body"));
  }
}

}  // namespace
}  // namespace lt
