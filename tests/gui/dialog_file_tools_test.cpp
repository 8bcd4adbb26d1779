// COMPAREDLG, CREATEBATCHDLG and ERASEPRIVACYDLG as forms: Fill shows the
// options, Read gives them back.
#include "app/qt/dialog_file_tools.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <tuple>

#include "gui/widget_finders.h"

namespace lt::qt {
namespace {

TEST(FileToolDialogs, CompareRoundTrip) {
  // Modified and size take opposite values as different flips, so each is seen both set and
  // cleared; created and accessed keep their defaults and are compared too.
  for (const bool different : {false, true}) {
    CompareOptions in;
    in.differentFrom = different;
    in.modified = different;
    in.size = !different;
    in.deleteIfMissing = true;
    CompareDialog dialog;
    dialog.Fill(in, DialogContext{});
    CompareOptions out;
    dialog.Read(out);
    EXPECT_EQ(std::tie(out.differentFrom, out.modified, out.created, out.accessed, out.size,
                       out.deleteIfMissing),
              std::tie(in.differentFrom, in.modified, in.created, in.accessed, in.size,
                       in.deleteIfMissing));
  }
  // The title and the radio button are already there on a dialog that was never filled.
  CompareDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Compare File List to Disk Files");
  EXPECT_NE(Named<QRadioButton>(&dialog, "differentFrom"), nullptr);
}

// Default options show kDefaultBatchTemplate. A command line of only spaces makes accept leave the
// result Rejected. A real line is accepted, and Read returns it exactly as typed.
TEST(FileToolDialogs, BatchTemplateMustNotBeEmpty) {
  BatchFileDialog dialog;
  BatchFileOptions o;
  dialog.Fill(o, DialogContext{});
  EXPECT_EQ(Named<QLineEdit>(&dialog, "commandLine")->text().toStdString(), kDefaultBatchTemplate);
  Named<QLineEdit>(&dialog, "commandLine")->setText("  ");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);  // still open
  Named<QLineEdit>(&dialog, "commandLine")->setText("tar xf $FN0 -C $DIR");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  dialog.Read(o);
  EXPECT_EQ(o.commandLine, "tar xf $FN0 -C $DIR");
}

TEST(FileToolDialogs, PrivacyRoundTripAndWarning) {
  PrivacyOptions in;
  // History, typed URLs and autodial keep their defaults, so the round trip sees both set and
  // unset flags; the drives string keeps its space.
  in.temporaryFiles = in.cookies = in.recentDocuments = in.eraseFreeSpace = true;
  in.drives = "/home /srv";
  PrivacyDialog dialog;
  dialog.Fill(in, DialogContext{});
  PrivacyOptions out;
  dialog.Read(out);
  EXPECT_EQ(std::tie(out.temporaryFiles, out.history, out.cookies, out.typedUrls, out.autodial,
                     out.recentDocuments, out.eraseFreeSpace, out.drives),
            std::tie(in.temporaryFiles, in.history, in.cookies, in.typedUrls, in.autodial,
                     in.recentDocuments, in.eraseFreeSpace, in.drives));
  // The warning label must mention SSD.
  EXPECT_NE(Named<QLabel>(&dialog, "warning")->text().indexOf("SSD"), -1);
}

}  // namespace
}  // namespace lt::qt
