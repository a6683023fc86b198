// Helpers for tests of page content: a content device that writes down the
// hooks it calls, a checker of operator nesting, a minimal PDF around one
// content stream, and the peer tools that read and render it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "pdf/ZqPdfDC.h"

namespace content_support {

// A content device that records the calls of the hooks it is asked.
class TRecordingPSDevice : public TZqGenericPSDevice {
public:
  std::vector<std::string> Hooks;
  int32_t PageHeight = 0;  // device units, set from the page start

  bool PSPlayStartPage(int32_t Width, int32_t Height, int32_t XRes, int32_t YRes) override {
    Hooks.push_back("StartPage(" + std::to_string(Width) + "," + std::to_string(Height) + "," +
                    std::to_string(XRes) + "," + std::to_string(YRes) + ")");
    return true;
  }
  void PSSelectBrush(TZqPDFDeviceWorkBuffer& aBuffer, int32_t Mode, TColor color,
                     int32_t id) override {
    Hooks.push_back("SelectBrush(" + std::to_string(Mode) + "," + std::to_string(color) + "," +
                    std::to_string(id) + ")");
    aBuffer.Append("/P" + std::to_string(Mode) + " scn ");
  }
  void PSCommand(TZqRect& R, int32_t command, const std::u16string& s, bool&) override {
    std::string text;
    for (char16_t c : s) text += c < 128 ? static_cast<char>(c) : '?';
    Hooks.push_back("Command(" + std::to_string(command) + "," + Rect(R) + "," + text + "," +
                    std::to_string(s.size()) + ")");
  }
  void PSBinCommand(TZqRect& R, int32_t command, const uint8_t*, int32_t datalen,
                    bool&) override {
    Hooks.push_back("BinCommand(" + std::to_string(command) + "," + Rect(R) + "," +
                    std::to_string(datalen) + ")");
  }
  int32_t PSStretchDIBits(bool has_pal, float x, float y, float w, float h, int32_t, int32_t,
                          int32_t, int32_t, bool crop, const void*, const TZqBitmapInfo*,
                          const TZqPalletteEntry*, uint32_t rop, TPSStretchModes modes) override {
    char t[200];
    std::snprintf(t, sizeof t, "Image(%d,%g,%g,%g,%g,%d,%u,%u,%d)", has_pal, x, y, w, h, crop,
                  rop, static_cast<unsigned>(modes.ToMask()), TransparentBIT());
    Hooks.push_back(t);
    return 9;
  }
  // Text output is not the content device's own yet: written down only.
  void ExtTextOut(int32_t X, int32_t Y, uint32_t, TZqRect&, const char16_t*, const char*,
                  int32_t Count, const int32_t*) override {
    Hooks.push_back("Text(" + std::to_string(X) + "," + std::to_string(Y) + "," +
                    std::to_string(Count) + ")");
  }
  static std::string Rect(const TZqRect& r) {
    return std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Right) +
           " " + std::to_string(r.Bottom);
  }
};

// Splits content into operator and operand tokens; strings and
// dictionaries are single tokens.
inline std::vector<std::string> Tokens(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0) {
      ++i;
    } else if (c == '%') {
      while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
    } else if (c == '(') {
      size_t j = i + 1;
      int depth = 1;
      while (j < s.size() && depth > 0) {
        if (s[j] == '\\') {
          ++j;
        } else if (s[j] == '(') {
          ++depth;
        } else if (s[j] == ')') {
          --depth;
        }
        ++j;
      }
      out.emplace_back(s.substr(i, j - i));
      i = j;
    } else if (c == '[' || c == ']' || c == '{' || c == '}') {
      out.emplace_back(1, c);
      ++i;
    } else if ((c == '<' || c == '>') && i + 1 < s.size() && s[i + 1] == c) {
      // The bounds of a dictionary (property lists of marked content).
      out.emplace_back(2, c);
      i += 2;
    } else if (c == '<' || c == '>') {
      const size_t j = s.find('>', i + 1);
      const size_t end = j == std::string_view::npos ? s.size() : j + 1;
      out.emplace_back(s.substr(i, end - i));
      i = end;
    } else {
      size_t j = i;
      while (j < s.size() && std::string_view(" \n\r\t\f()[]<>{}/%").find(s[j]) ==
                                 std::string_view::npos) {
        ++j;
      }
      if (j == i) j = i + 1;  // a name's slash
      if (s[i] == '/') {
        j = i + 1;
        while (j < s.size() && std::string_view(" \n\r\t\f()[]<>{}/%").find(s[j]) ==
                                   std::string_view::npos) {
          ++j;
        }
      }
      out.emplace_back(s.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

// Empty when q/Q and BT/ET pair up (no Q without q, no nested or open BT,
// no q or Q inside BT ... ET) and so do the marked-content operators BDC,
// BMC and EMC (a sequence begun inside a text object ends inside it, one
// begun outside does not end inside one); else what is wrong.
inline std::string CheckNesting(std::string_view content) {
  int q = 0;
  bool text = false;
  // Where each open sequence began: inside a text object or not.
  std::string marked;
  for (const std::string& t : Tokens(content)) {
    if (t == "q" || t == "Q") {
      if (text) return "graphics state operator " + t + " inside a text object";
      q += t == "q" ? 1 : -1;
      if (q < 0) return "Q without q";
    } else if (t == "BT") {
      if (text) return "nested BT";
      text = true;
    } else if (t == "ET") {
      if (!text) return "ET without BT";
      if (!marked.empty() && marked.back() == 'T') return "ET inside a marked-content sequence";
      text = false;
    } else if (t == "BDC" || t == "BMC") {
      marked += text ? 'T' : 'P';
    } else if (t == "EMC") {
      if (marked.empty()) return "EMC without BDC";
      if ((marked.back() == 'T') != text) return "EMC across a text object's bounds";
      marked.pop_back();
    }
  }
  if (text) return "BT left open";
  if (q != 0) return std::to_string(q) + " q left open";
  if (!marked.empty()) return std::to_string(marked.size()) + " marked-content sequences left open";
  return {};
}

inline int Count(std::string_view content, const std::string& op) {
  int n = 0;
  for (const std::string& t : Tokens(content)) n += t == op;
  return n;
}

// A one-page PDF of the given size in points around the content.
inline std::string MinimalPdf(const std::string& content, int width, int height) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
          std::to_string(height) + "] /Resources << >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\r\nstream\r\n" + content +
          "\r\nendstream"};
  std::string out = "%PDF-1.4\r\n%\xE2\xE3\xCF\xD3\r\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\r\n" + objects[i] + "\r\nendobj\r\n";
  }
  const size_t xref = out.size();
  out += "xref\r\n0 " + std::to_string(objects.size() + 1) + "\r\n0000000000 65535 f\r\n";
  for (size_t o : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", o);
    out += line;
  }
  out += "trailer\r\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\r\nstartxref\r\n" + std::to_string(xref) + "\r\n%%EOF\r\n";
  return out;
}

// Whether a peer tool is on the path.
inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; answers its exit code and puts its output (both
// streams) into output.
inline int RunTool(const std::string& command, std::string* output = nullptr) {
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("zq_content_" + std::to_string(::getpid()) + ".out"))
                               .string();
  const int rc = std::system((command + " >" + file + " 2>&1").c_str());
  if (output != nullptr) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    *output = s.str();
  }
  std::filesystem::remove(file);
  return rc;
}

// A binary PPM (P6) as RGB triples.
struct TImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;
};

inline TImage ReadPpm(const std::string& path) {
  TImage img;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> img.Width >> img.Height >> maxval;
  in.get();
  if (magic != "P6" || img.Width <= 0 || img.Height <= 0 || maxval != 255) return TImage{};
  img.Rgb.resize(static_cast<size_t>(img.Width) * img.Height * 3);
  in.read(reinterpret_cast<char*>(img.Rgb.data()), static_cast<std::streamsize>(img.Rgb.size()));
  return img;
}

}  // namespace content_support
