// The clipboard list read from a real X server's clipboard, owned by another program (xclip),
// as after copying files in a file manager or copying text.
#include "tests/FileListFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

using namespace filelisttest;

namespace {

class X11Clipboard : public FileListFixture {
 protected:
  void TearDown() override {
    StopOwner();
    FileListFixture::TearDown();
  }

  // xclip owns the clipboard with the bytes as the one target (plain text when empty), until
  // it is stopped; then Qt is waited for until it sees the new owner's offer.
  void Offer(const std::string& target, const std::string& bytes) {
    StopOwner();
    QStringList args{"-selection", "clipboard", "-quiet", "-i"};
    if (!target.empty()) args << "-t" << QString::fromStdString(target);
    Owner = std::make_unique<QProcess>();
    Owner->start("xclip", args);
    ASSERT_TRUE(Owner->waitForStarted(testsupport::kHangMs)) << "xclip did not start";
    Owner->write(bytes.data(), static_cast<qint64>(bytes.size()));
    Owner->closeWriteChannel();
    const bool uriList = target == "text/uri-list";
    ASSERT_TRUE(PumpUntil([&] {
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      return data && data->hasFormat("text/uri-list") == uriList && (uriList || data->hasText());
    })) << "the clipboard never offered "
        << (uriList ? "the URI list" : "the text");
  }

  void StopOwner() {
    if (!Owner) return;
    Owner->kill();
    Owner->waitForFinished(testsupport::kHangMs);
    Owner.reset();
  }

  std::vector<std::string> ItemPaths() const {
    std::vector<std::string> r;
    for (int i = 0; i < List->Count(); ++i) r.push_back(List->Data(i)->Path + List->Data(i)->FileName);
    return r;
  }

  void LoadWith(const char* param) {
    Form->ActionClearListExecute();
    PumpFor(10);
    OverrideParams({param}, true);
    Form->LoadFileList();
  }

  std::unique_ptr<QProcess> Owner;
};

TEST_F(X11Clipboard, CopiedFilesAndTextWithFileUris) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under an X server on Qt's xcb platform";
  const std::string blank = File("My Song.wav"), latin1 = File("caf\xE9.wav"), plain = File("b.wav");
  const std::string uriBlank = "file://" + In + "My%20Song.wav";

  // Copied in a file manager: the URI list, local files only, in its order, exact bytes.
  Offer("text/uri-list",
        "file://localhost" + In + "caf%E9.wav\r\nfile://otherhost" + plain + "\r\n" + uriBlank + "\r\n");
  LoadWith("-c");
  EXPECT_EQ(ItemPaths(), (std::vector<std::string>{latin1, blank}));

  // Copied text: one path a line, a local file URI naming the path it encodes.
  Offer("", uriBlank + "\n" + plain + "\n");
  LoadWith("-c");
  EXPECT_EQ(ItemPaths(), (std::vector<std::string>{blank, plain}));
}

}  // namespace
