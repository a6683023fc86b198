// Graphics behind one interface: bitmaps, metafiles and encoded images
// (TGraphic), the holder that keeps one graphic of any class (TPicture), and
// the registry that finds the class for a file extension or for the first
// bytes of data.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

// Damaged, truncated or unsupported picture data, and impossible requests
// to a graphic (such as an unsupported colour form).
ZQ_DECLARE_EXCEPTION(EInvalidGraphic, Exception)

class TBitmap;
class TStream;

class TGraphic {
public:
  virtual ~TGraphic() = default;

  // The class's name as the system shows and tests it ("TBitmap", ...).
  virtual const char* ClassName() const = 0;
  // A new, empty graphic of the same class.
  virtual std::unique_ptr<TGraphic> NewOfSameClass() const = 0;
  std::unique_ptr<TGraphic> Clone() const;

  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual bool Empty() const = 0;

  virtual bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool value);

  // The data as a file of the graphic's format. A load that fails raises
  // EInvalidGraphic and leaves the graphic as it was.
  virtual void LoadFromBytes(std::span<const uint8_t> data) = 0;
  virtual std::vector<uint8_t> SaveToBytes() const = 0;
  // Streams are read from their position to the end (a bitmap reads the
  // size its file header gives); after a failed load the position is back
  // where it was.
  virtual void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  void LoadFromFile(const UnicodeString& fileName);
  // The file is only replaced once the graphic is encoded.
  void SaveToFile(const UnicodeString& fileName) const;

  // Copies the source into this graphic: the same class copies, other
  // classes convert when either side knows how (AssignFrom on this side,
  // AssignTo on the source's), else EConvertError "Cannot assign a <source
  // class> to a <class>".
  void Assign(const TGraphic& source);

  // The graphic's pixels as a bitmap, for drawing and reading; kept until
  // the graphic changes. Vector graphics answer nullptr.
  virtual const TBitmap* RasterImage() const = 0;

  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }
  std::function<void(TGraphic& sender)> OnChange;

protected:
  TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;

  // Conversions; answer false when the pair is not supported. AssignTo
  // fills a bitmap from RasterImage() when there is one.
  virtual bool AssignFrom(const TGraphic& source) = 0;
  virtual bool AssignTo(TGraphic& dest) const;
  // Marks the graphic modified and fires OnChange.
  virtual void Changed();
  friend class TPicture;

private:
  bool FTransparent = false;
  bool FModified = false;
};

// A registered graphic class: the file extension it answers to (lower case,
// no dot), a description for file filters, how to make one, and a test of
// the first bytes of data (may be empty).
struct TGraphicFormat {
  std::string Extension;
  std::string Description;
  std::string ClassName;
  std::function<std::unique_ptr<TGraphic>()> Create;
  std::function<bool(std::span<const uint8_t>)> Sniff;
};

// Holds at most one graphic of any class and owns it.
class TPicture {
public:
  TPicture();
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  TGraphic* Graphic() const { return FGraphic.get(); }
  // Keeps a copy of the graphic (none clears the picture).
  void SetGraphic(const TGraphic* graphic);
  // Takes over the graphic itself.
  void TakeGraphic(std::unique_ptr<TGraphic> graphic);
  // Hands the graphic over to the caller; the picture is empty afterwards.
  std::unique_ptr<TGraphic> ReleaseGraphic();

  // The class test: the graphic when it is a T, else nullptr.
  template <class T>
  T* As() const {
    return dynamic_cast<T*>(FGraphic.get());
  }
  // The graphic as a bitmap; a graphic of another class is replaced by an
  // empty bitmap (as assigning a picture through its bitmap expects).
  TBitmap& Bitmap();

  int32_t Width() const;
  int32_t Height() const;
  bool Empty() const { return !FGraphic || FGraphic->Empty(); }

  void Assign(const TPicture& source);

  // Loading picks the class by the file's extension; data without a file
  // name by its first bytes. Unknown kinds raise EInvalidGraphic.
  void LoadFromFile(const UnicodeString& fileName);
  void SaveToFile(const UnicodeString& fileName) const;
  void LoadFromBytes(std::span<const uint8_t> data);
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

  std::function<void(TPicture& sender)> OnChange;

  // The registry of graphic classes. The built-in classes (BMP, PNG, JPEG,
  // GIF) are always there; more (metafiles) register at their unit start-up.
  // A later registration of an extension wins; unregistering it brings
  // back the one before.
  static void RegisterFileFormat(const TGraphicFormat& format);
  static void UnregisterFileFormat(std::string_view extension, std::string_view className);
  static const TGraphicFormat* FormatForExtension(std::string_view extension);
  static const TGraphicFormat* FormatForData(std::span<const uint8_t> data);

private:
  std::unique_ptr<TGraphic> FGraphic;
  void Changed();
  void HookGraphic();
};

// The bytes from the stream's position to its end; the position moves to
// the end.
std::vector<uint8_t> ReadRestOfStream(TStream& stream);
