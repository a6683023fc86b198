#include "source/formats/formats_units.h"

#include "platform/rtl/unit_startup.h"
#include "source/formats/css/ZqIOCSS.h"
#include "source/formats/docx/ZqIOReadDOCX.h"
#include "source/formats/docx/ZqIoUtilDOCX.h"
#include "source/formats/docx/ZqIoWrtDOCX.h"
#include "source/formats/docx/ZqIoZIPDOCX.h"
#include "source/formats/html/ZqIOHTML.h"
#include "source/formats/html/ZqIOHTMLWriter.h"
#include "source/formats/qvx/ZqIOQuorvex.h"
#include "source/formats/rtf/ZqIORTFPremium.h"
#include "source/formats/rtf/ZqRTFReader.h"
#include "source/formats/rtf/ZqRTFWriter.h"
#include "source/formats/text/ZqIOANSI.h"
#include "source/formats/text/ZqIOUNICODE.h"
#include "source/formats/xml/ZqIoXML1.h"

// Format units in registry order. The plain-text units unregister nothing
// at shut-down; the RTF units take their reader and writer back out. The
// extended RTF unit replaces the plain RTF pair with its own.
void RegisterFormatsUnits() {
  RegisterUnit({"ZqIOANSI", ZqIOANSIStartup, nullptr});
  RegisterUnit({"ZqIOReadRTF", ZqIOReadRTFStartup, ZqIOReadRTFShutdown});
  RegisterUnit({"ZqIOWriteRTF", ZqIOWriteRTFStartup, ZqIOWriteRTFShutdown});
  RegisterUnit({"ZqIORTFPremium", ZqIORTFPremiumStartup, ZqIORTFPremiumShutdown});
  RegisterUnit({"ZqIOCSS", ZqIOCSSStartup, ZqIOCSSShutdown});
  RegisterUnit({"ZqIOHTML", ZqIOHTMLStartup, ZqIOHTMLShutdown});
  RegisterUnit({"ZqIOHTMLWriter", ZqIOHTMLWriterStartup, ZqIOHTMLWriterShutdown});
  RegisterUnit({"ZqIOUNICODE", ZqIOUNICODEStartup, nullptr});
  RegisterUnit({"ZqIOQuorvex", ZqIOQuorvexStartup, nullptr});
  RegisterUnit({"ZqIoUtilDOCX", ZqIoUtilDOCXStartup, ZqIoUtilDOCXShutdown});
  RegisterUnit({"ZqIoZIPDOCX", ZqIoZIPDOCXStartup, ZqIoZIPDOCXShutdown});
  RegisterUnit({"ZqIOReadDOCX", ZqIOReadDOCXStartup, ZqIOReadDOCXShutdown});
  RegisterUnit({"ZqIoWrtDOCX", ZqIoWrtDOCXStartup, ZqIoWrtDOCXShutdown});
  RegisterUnit({"ZqIoXML1", ZqIoXML1Startup, ZqIoXML1Shutdown});
}
