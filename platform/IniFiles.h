// Initialization files in the Windows private-profile format: "[section]" lines open a
// section, "key=value" lines hold values, ";" and "#" start comments. Every call reads the
// file afresh and every write goes to disk at once, so nothing is kept between calls and keys
// written before a failing write stay written. A write changes the line of its key only (or
// adds one): every other line, lines the reader makes nothing of included, stays byte for byte,
// and so does a UTF-8 byte order mark in front (no part of the first line). A write replaces
// the file all or nothing (ReplaceFileBytes), through a symbolic link the file it leads to.
// Only a regular file is read, without waiting: anything else at the name reads as empty and
// refuses writes.
#pragma once

#include "platform/Classes.h"

#include <cstdint>
#include <string>

class TIniFile {
 public:
  explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
  const std::string& FileName() const { return FFileName; }

  // Sections and keys match without regard to case. A missing file, section or key gives the
  // default; so does, for the integer and boolean readers, text that is no whole number
  // (decimal, or hexadecimal after "0x" or "$"). A boolean is true for every non-zero number.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;

  // Replaces an existing key's value in place or adds the key (and section); the rest of the
  // file is kept. A value that a line cannot hold (CR or LF in it) is stored in the form of
  // EncodeLineText, which the readers give back exactly. A refused write raises Exception
  // "Unable to write to <file name>".
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);  // decimal
  void WriteBool(const std::string& section, const std::string& key, bool value);        // "1"/"0"

  // Removes the section with all its keys; nothing happens when there is none.
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

  bool SectionExists(const std::string& section) const;  // the section holds at least one key
  bool ValueExists(const std::string& section, const std::string& key) const;
  // The section's keys, in file order.
  void ReadSection(const std::string& section, TStringList& keys) const;
  // The section's "key=value" lines, in file order.
  void ReadSectionValues(const std::string& section, TStringList& values) const;
  void ReadSections(TStringList& sections) const;

 private:
  std::string FFileName;
};
