#pragma once
// Shared pieces of the fuzz targets: the toolkit set up once, a text view
// that keeps what it was given, and a way to stop on a broken rule that
// libFuzzer records as a crash with its input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/TextView.h"

namespace gw::fuzz {

// wxInitializer for the whole process, asserts of the toolkit made fatal, and
// its own console output (usage text, parser errors) silenced unless
// GW_FUZZ_VERBOSE is set.
void InitToolkit();

// Prints the broken rule and aborts: the input is a finding.
[[noreturn]] void Broken(const char* rule, const std::string& detail = {});

#define GW_FUZZ_CHECK(condition, detail)                     \
  do {                                                       \
    if (!(condition)) ::gw::fuzz::Broken(#condition, detail); \
  } while (0)

// Keeps the text and the style it was written in.
class FuzzView : public TextView {
 public:
  void AppendText(const std::string& text) override;
  void SetDefaultStyle(TextStyle style) override { style_ = style; }
  void Clear() override {
    text_.clear();
    pieces_.clear();
  }
  void SetInsertionPointEnd() override {}

  const std::string& Text() const { return text_; }
  TextStyle Style() const { return style_; }
  // The style of the last piece written, and the piece.
  TextStyle LastStyle() const { return lastStyle_; }
  const std::string& LastPiece() const { return lastPiece_; }
  // Appends that began with `prefix`.
  std::size_t PiecesStartingWith(const std::string& prefix) const;

 private:
  std::string text_;
  std::vector<std::string> pieces_;
  std::string lastPiece_;
  TextStyle style_ = TextStyle::Normal;
  TextStyle lastStyle_ = TextStyle::Normal;
};

// Printable form of bytes for a finding's report.
std::string Escaped(const std::string& bytes, std::size_t limit = 200);

}  // namespace gw::fuzz
