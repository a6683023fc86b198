/*
 * Offers the Windows style clipboard calls on top of the Qt clipboard and the X primary selection.
 * Formats are numbers that map to MIME types; ClipboardOfferedData turns a block into the bytes
 * sent out, and GetClipboardData turns them back into blocks. Between OpenClipboard and
 * CloseClipboard, writes collect in Staged and reach the system at the close. Reads take Staged
 * first, then Current, which follows BeginPrimarySelectionRead when it is in force. The primary
 * selection is offered lazily by TOfferedSelection, which asks its owner to render on demand. All
 * of it shares the single state behind C().
 */
#include "platform/qt/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStringList>
#include <QVariant>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/utf.h"

// Blocks do not move or change size once allocated, so Locks guards nothing here; it is there for
// the result of GlobalUnlock.
struct TGlobalBlock {
  std::vector<uint8_t> Bytes;
  int Locks = 0;
};

// The flags are ignored and the bytes are zeroed in every case; GiveBytes relies on that for the
// zeros after a text. Running out of memory gives null, not an exception.
HGLOBAL GlobalAlloc(UINT, size_t size) {
  try {
    auto* block = new TGlobalBlock;
    block->Bytes.assign(size, 0);
    return block;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* GlobalLock(HGLOBAL block) {
  if (block == nullptr) return nullptr;
  ++block->Locks;
  // A block of no bytes still gives a pointer.
  if (block->Bytes.empty()) block->Bytes.reserve(1);
  return block->Bytes.data();
}

bool GlobalUnlock(HGLOBAL block) {
  if (block == nullptr || block->Locks == 0) return false;
  // True means the block is still locked: after two locks the first unlock gives true and the
  // second false.
  return --block->Locks > 0;
}

size_t GlobalSize(HGLOBAL block) { return block ? block->Bytes.size() : 0; }

// Returns null whatever happens and does not look at the lock count; a null block is accepted.
HGLOBAL GlobalFree(HGLOBAL block) {
  delete block;
  return nullptr;
}

namespace {

struct TFormat {
  UnicodeString Name;
  std::string Mime;
};

// The primary selection offered by one of our windows: its types are
// known at once, its bytes are made when a program asks for them.
class TOfferedSelection : public QMimeData {
public:
  TOfferedSelection(HWND owner, const std::vector<UINT>& formats, TClipboardRender render)
      : FOwner(owner), FFormats(formats), FRender(std::move(render)) {}
  HWND Owner() const { return FOwner; }
  const std::vector<UINT>& Formats() const { return FFormats; }
  // The toolkit may still hold the object after its window is gone. Without a renderer
  // retrieveData gives nothing, and with a null owner it no longer counts as anyone's offer.
  void Withdraw() {
    FOwner = nullptr;
    FRender = nullptr;
  }
  QStringList formats() const override;

protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
  HWND FOwner;
  std::vector<UINT> FFormats;
  TClipboardRender FRender;
};

struct TClipboardState {
  std::vector<TFormat> Registered;  // index i is format 0xC000 + i
  bool Open = false;
  // Reads go to the primary selection (BeginPrimarySelectionRead); the
  // copy of our own offer taken then.
  bool ReadPrimary = false;
  std::unique_ptr<QMimeData> PrimaryCopy;
  HWND Owner = nullptr;
  // Set by EmptyClipboard and SetClipboardData; without it CloseClipboard leaves the system's
  // clipboard as it is.
  bool Changed = false;
  // What has been written since the clipboard was opened; null until the first write or
  // EmptyClipboard.
  std::unique_ptr<QMimeData> Staged;
  // Data handed out by GetClipboardData.
  std::vector<HGLOBAL> Given;
  std::vector<std::unique_ptr<TGdiBitmap>> GivenBitmaps;
  // The bitmaps free themselves through their pointers, but the blocks are plain pointers and must
  // be freed by hand.
  ~TClipboardState() {
    for (HGLOBAL g : Given) GlobalFree(g);
  }
};

TClipboardState& C() {
  static TClipboardState state;
  return state;
}

bool SameAscii(std::u16string_view a, std::u16string_view b) {
  // Folds A to Z only, so other letters must match exactly and the result does not depend on the
  // locale.
  auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

std::string MimeForName(const UnicodeString& name) {
  if (SameAscii(name, u"Rich Text Format")) return "text/rtf";
  if (SameAscii(name, u"HTML Format")) return "text/html";
  if (SameAscii(name, u"QUORVEX Format")) return "application/x-zq-qvx";
  if (SameAscii(name, u"QUORVEX_X_Format")) return "application/x-zq-qvx-private";
  if (SameAscii(name, u"QUORVEX_X_Styles")) return "application/x-zq-styles";
  if (SameAscii(name, u"PNG")) return "image/png";
  // Other names become a type of small letters and digits, with each run of other characters
  // turned into one dash: "My Format 2" gives application/x-zq-my-format-2.
  std::string mime = "application/x-zq-";
  bool dash = false;
  for (char16_t c : name) {
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
      mime += static_cast<char>(c);
      dash = false;
    } else if (c >= u'A' && c <= u'Z') {
      mime += static_cast<char>(c + 32);
      dash = false;
    } else if (!dash) {
      mime += '-';
      dash = true;
    }
  }
  return mime;
}

// Ends the life of every block and bitmap handed out so far. It runs on opening and emptying, not
// on closing, so data stays readable after CloseClipboard until the next open.
void FreeGiven() {
  for (HGLOBAL g : C().Given) GlobalFree(g);
  C().Given.clear();
  C().GivenBitmaps.clear();
}

const QMimeData* Current() {
  // The toolkit's clipboard needs an application object; without one there is nothing to read.
  if (QGuiApplication::instance() == nullptr) return nullptr;
  if (C().ReadPrimary) {
    // The copy taken at the start of the read goes before the live selection, which may have
    // changed since.
    if (C().PrimaryCopy) return C().PrimaryCopy.get();
    return QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
  }
  return QGuiApplication::clipboard()->mimeData();
}

// The extra zeros end a text and count in GlobalSize. The block stays in Given, so the caller must
// not free it.
HGLOBAL GiveBytes(const QByteArray& bytes, size_t zeros) {
  HGLOBAL g = GlobalAlloc(GHND, static_cast<size_t>(bytes.size()) + zeros);
  if (g == nullptr) return nullptr;
  if (!bytes.isEmpty())
    std::memcpy(g->Bytes.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
  C().Given.push_back(g);
  return g;
}

QImage ImageOf(const TGdiBitmap& bitmap) {
  cairo_surface_t* s = bitmap.Surface();
  // Cairo must finish pending drawing before its pixels are read directly.
  cairo_surface_flush(s);
  const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
  QImage view(cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
              cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s),
              alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  // The view borrows the surface's memory; the copy has its own and outlives the surface.
  return view.copy();
}

TGdiBitmap* BitmapOf(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, rgb.width(), rgb.height());
  cairo_surface_flush(s);
  const int stride = cairo_image_surface_get_stride(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  // Copied row by row, because the two images can pad their rows to different lengths; only the
  // four bytes of each pixel are taken.
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(data + static_cast<size_t>(y) * static_cast<size_t>(stride), rgb.constScanLine(y),
                static_cast<size_t>(rgb.width()) * 4);
  // Tells cairo that the pixels were changed behind its back.
  cairo_surface_mark_dirty(s);
  auto* bitmap = new TGdiBitmap(s, 32);
  cairo_surface_destroy(s);
  return bitmap;
}

QStringList TOfferedSelection::formats() const {
  QStringList types;
  for (UINT format : FFormats) {
    const std::string mime = ClipboardFormatMimeType(format);
    // A format number with no MIME type cannot be offered.
    if (mime.empty()) continue;
    const QString type = QString::fromStdString(mime);
    // CF_TEXT and CF_UNICODETEXT are both text/plain, which is listed once.
    if (!types.contains(type)) types.push_back(type);
    if (mime == "text/rtf" && !types.contains("application/rtf")) types.push_back("application/rtf");
  }
  return types;
}

QVariant TOfferedSelection::retrieveData(const QString& mimeType, QMetaType type) const {
  if (!FRender) return {};
  const std::string wanted = mimeType.toStdString();
  for (UINT format : FFormats) {
    const std::string mime = ClipboardFormatMimeType(format);
    // Tested before rendering, so the owner makes bytes only for a format that was asked for. RTF
    // answers to either of its two names.
    if (mime != wanted && !(mime == "text/rtf" && wanted == "application/rtf")) continue;
    const std::vector<uint8_t> bytes = FRender(format);
    for (const auto& [offered, data] : ClipboardOfferedData(format, bytes.data(), bytes.size())) {
      if (offered != wanted) continue;
      // The toolkit asks for a string when it reads text, and for bytes when it passes the data
      // on.
      if (offered == "text/plain" && type.id() == QMetaType::QString) {
        return QString::fromUtf8(data.data(), static_cast<qsizetype>(data.size()));
      }
      return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
    }
  }
  return {};
}

TOfferedSelection* OurSelection() {
  if (QGuiApplication::instance() == nullptr) return nullptr;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->supportsSelection() || !clipboard->ownsSelection()) return nullptr;
  // Owning the selection is not enough: another part of this program may have set it with a plain
  // QMimeData, and then the cast gives null.
  return dynamic_cast<TOfferedSelection*>(
      const_cast<QMimeData*>(clipboard->mimeData(QClipboard::Selection)));
}

}  // namespace

bool PrimarySelectionSupported() {
  return QGuiApplication::instance() != nullptr &&
         QGuiApplication::clipboard()->supportsSelection();
}

void OfferPrimarySelection(HWND owner, const std::vector<UINT>& formats, TClipboardRender render) {
  if (!PrimarySelectionSupported() || formats.empty()) return;
  // The same owner's offer of the same formats stands: it renders what is
  // selected when it is read.
  if (const TOfferedSelection* offer = OurSelection();
      offer != nullptr && offer->Owner() == owner && offer->Formats() == formats) {
    return;
  }
  // The clipboard takes ownership of the new object.
  QGuiApplication::clipboard()->setMimeData(new TOfferedSelection(owner, formats, std::move(render)),
                                            QClipboard::Selection);
}

bool OffersPrimarySelection(HWND owner) {
  const TOfferedSelection* offer = OurSelection();
  // A null owner must not match, since a withdrawn offer has a null owner too.
  return offer != nullptr && owner != nullptr && offer->Owner() == owner;
}

void WithdrawPrimarySelection(HWND owner) {
  TOfferedSelection* offer = OurSelection();
  // Only the window that made the offer can end it, so a late call from another window leaves a
  // newer offer in place.
  if (offer == nullptr || owner == nullptr || offer->Owner() != owner) return;
  // The renderer goes with its owner; the selection is given up.
  offer->Withdraw();
  QGuiApplication::clipboard()->clear(QClipboard::Selection);
}

// Must come before OpenClipboard, as it refuses while the clipboard is open, and be paired with
// EndPrimarySelectionRead, or later reads stay on the selection.
bool BeginPrimarySelectionRead() {
  if (!PrimarySelectionSupported() || C().Open) return false;
  C().ReadPrimary = true;
  C().PrimaryCopy.reset();
  // Our own offer renders what is selected at the time of asking. All its types are rendered now,
  // so that a paste which replaces the selected text still reads the old one.
  if (const TOfferedSelection* offer = OurSelection()) {
    auto copy = std::make_unique<QMimeData>();
    for (const QString& type : offer->formats()) copy->setData(type, offer->data(type));
    C().PrimaryCopy = std::move(copy);
  }
  return true;
}

void EndPrimarySelectionRead() {
  C().ReadPrimary = false;
  C().PrimaryCopy.reset();
}

UINT RegisterClipboardFormat(const UnicodeString& name) {
  if (name.empty()) return 0;
  auto& formats = C().Registered;
  // The same name in any ASCII case gets the same number back. Entries are not removed, so a
  // number stays good: the first name is 0xC000, the second 0xC001.
  for (size_t i = 0; i < formats.size(); ++i)
    if (SameAscii(formats[i].Name, name)) return static_cast<UINT>(0xC000 + i);
  formats.push_back({name, MimeForName(name)});
  return static_cast<UINT>(0xC000 + formats.size() - 1);
}

std::string ClipboardFormatMimeType(UINT format) {
  switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT: return "text/plain";
    case CF_BITMAP: return "image/png";
    case CF_ENHMETAFILE: return "image/x-emf";
    default: break;
  }
  // The first test keeps the unsigned subtraction from wrapping round for small numbers.
  if (format >= 0xC000 && format - 0xC000 < C().Registered.size())
    return C().Registered[format - 0xC000].Mime;
  return {};
}

bool OpenClipboard(HWND owner) {
  // One opener at a time: a second open fails until CloseClipboard, even for the same window.
  if (C().Open) return false;
  C().Open = true;
  C().Owner = owner;
  C().Changed = false;
  FreeGiven();
  return true;
}

bool CloseClipboard() {
  if (!C().Open) return false;
  C().Open = false;
  // The system's clipboard takes ownership, hence release. Without an application object the
  // staged data is dropped.
  if (C().Changed && C().Staged && QGuiApplication::instance() != nullptr)
    QGuiApplication::clipboard()->setMimeData(C().Staged.release());
  C().Staged.reset();
  C().Changed = false;
  return true;
}

bool EmptyClipboard() {
  if (!C().Open) return false;
  FreeGiven();
  // Empty staged data hides the system's contents from reads at once; the system's clipboard
  // itself changes at the close.
  C().Staged = std::make_unique<QMimeData>();
  C().Changed = true;
  return true;
}

std::vector<std::pair<std::string, std::string>> ClipboardOfferedData(UINT format,
                                                                     const void* data,
                                                                     size_t size) {
  std::vector<std::pair<std::string, std::string>> offered;
  const std::string mime = ClipboardFormatMimeType(format);
  // A bitmap is handed over as an object, not as bytes, and is dealt with in SetClipboardData.
  // Null data is accepted only with a size of zero.
  if (mime.empty() || format == CF_BITMAP || (data == nullptr && size > 0)) return offered;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Text ends at its first zero (a zero unit for UTF-16).
  auto textEnd = [&](size_t unit) {
    size_t n = 0;
    if (unit == 1) {
      while (n < size && bytes[n] != 0) ++n;
    } else {
      while (n + 1 < size && (bytes[n] | bytes[n + 1]) != 0) n += 2;
    }
    return n;
  };
  if (format == CF_UNICODETEXT) {
    const size_t n = textEnd(2);
    std::u16string text(n / 2, u'\0');
    // Copied as bytes, because the block need not be aligned for 16-bit units.
    if (n > 0) std::memcpy(text.data(), bytes, n);
    offered.emplace_back("text/plain", Utf8Encode(text));
  } else if (format == CF_TEXT) {
    const UnicodeString text = CodePageToUnicode(
        GetACP(), std::string_view(reinterpret_cast<const char*>(bytes), textEnd(1)));
    offered.emplace_back("text/plain", Utf8Encode(text));
  } else if (mime.rfind("text/", 0) == 0) {
    // Text formats travel without the zero bytes that end the block; RTF
    // goes by both of its names.
    std::string text(reinterpret_cast<const char*>(bytes), textEnd(1));
    if (mime == "text/rtf") offered.emplace_back("application/rtf", text);
    offered.emplace_back(mime, std::move(text));
  } else {
    // Other formats go out at full size, since a zero byte can be part of their data.
    offered.emplace_back(mime, std::string(reinterpret_cast<const char*>(bytes), size));
  }
  return offered;
}

// Takes ownership of a block on success: it is freed below, and the result then serves only as a
// sign of success. A bitmap stays with the caller, and on a null result the caller still owns what
// it passed.
void* SetClipboardData(UINT format, void* data) {
  if (!C().Open || data == nullptr) return nullptr;
  const std::string mime = ClipboardFormatMimeType(format);
  if (mime.empty()) return nullptr;
  if (!C().Staged) {
    // Setting without emptying adds to what is there.
    C().Staged = std::make_unique<QMimeData>();
    if (const QMimeData* current = Current())
      for (const QString& f : current->formats()) C().Staged->setData(f, current->data(f));
  }
  C().Changed = true;
  QMimeData& staged = *C().Staged;
  if (format == CF_BITMAP) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded at once, so later changes to the bitmap do not reach the clipboard.
    ImageOf(*static_cast<TGdiBitmap*>(data)).save(&buffer, "PNG");
    staged.setData("image/png", png);
    return data;
  }
  auto* block = static_cast<HGLOBAL>(data);
  for (const auto& [type, bytes] :
       ClipboardOfferedData(format, block->Bytes.data(), block->Bytes.size())) {
    if (type == "text/plain") {
      // Text is set as a string, which makes hasText and text work for the reads in this file.
      staged.setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    } else {
      staged.setData(QString::fromStdString(type),
                     QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
  }
  GlobalFree(block);
  return data;
}

void* GetClipboardData(UINT format) {
  if (!C().Open) return nullptr;
  // Data written since the opening is read back before it has reached the system.
  const QMimeData* data = C().Staged ? C().Staged.get() : Current();
  if (data == nullptr) return nullptr;
  const std::string mime = ClipboardFormatMimeType(format);
  if (mime.empty()) return nullptr;
  if (format == CF_UNICODETEXT || format == CF_TEXT) {
    if (!data->hasText()) return nullptr;
    const QString text = data->text();
    // Both text formats are served from the same string, whichever was written. The size is in
    // bytes: "hi" gives 4 and two zeros, 6 in all.
    if (format == CF_UNICODETEXT)
      return GiveBytes(QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2), 2);
    const std::string bytes = UnicodeToCodePage(
        GetACP(), std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                      static_cast<size_t>(text.size())));
    return GiveBytes(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), 1);
  }
  if (format == CF_BITMAP) {
    QImage image;
    // PNG data is tried first; an image the toolkit can supply in another form is used when that
    // is missing or cannot be read.
    if (data->hasFormat("image/png")) image.loadFromData(data->data("image/png"), "PNG");
    if (image.isNull() && data->hasImage()) image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) return nullptr;
    // GivenBitmaps owns the bitmap, so the caller must not free it and loses it at the next open
    // or empty.
    C().GivenBitmaps.emplace_back(BitmapOf(image));
    return C().GivenBitmaps.back().get();
  }
  QString type = QString::fromStdString(mime);
  // Some programs offer RTF under its other name only.
  if (!data->hasFormat(type) && mime == "text/rtf" && data->hasFormat("application/rtf"))
    type = "application/rtf";
  if (!data->hasFormat(type)) return nullptr;
  // Puts back the ending zero that ClipboardOfferedData cuts from text formats; other data keeps
  // its exact size.
  const bool text = mime.rfind("text/", 0) == 0;
  return GiveBytes(data->data(type), text ? 1 : 0);
}

bool IsClipboardFormatAvailable(UINT format) {
  // Works without opening the clipboard; staged data counts only while it is open.
  const QMimeData* data = C().Open && C().Staged ? C().Staged.get() : Current();
  if (data == nullptr) return false;
  switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT: return data->hasText();
    case CF_BITMAP: return data->hasFormat("image/png") || data->hasImage();
    default: break;
  }
  const std::string mime = ClipboardFormatMimeType(format);
  if (mime.empty()) return false;
  if (data->hasFormat(QString::fromStdString(mime))) return true;
  return mime == "text/rtf" && data->hasFormat("application/rtf");
}
