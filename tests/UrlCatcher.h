// Catches what the program hands to the desktop to open.
#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

// Takes the desktop's requests of the given schemes while it lives.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  UrlCatcher() {
    for (const char* s : {"file", "http", "https"}) QDesktopServices::setUrlHandler(s, this, "open");
  }
  ~UrlCatcher() override {
    for (const char* s : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(s);
  }
  std::vector<std::string> Opened;
  std::function<void()> OnOpen;  // called at each request, where the program makes it
 public slots:
  void open(const QUrl& Url) {
    Opened.push_back(Url.toString().toStdString());
    if (OnOpen) OnOpen();
  }
};
