// Received messages taken apart by the qvsc_mime_ built-ins.
#include <gtest/gtest.h>

#include <string>

#include "service_block.h"

namespace qvs {
namespace {

// Two attachments, one inside a multipart/alternative part and one after it, with an RFC 2231
// and an RFC 2047 file name; an inline image that is no attachment.
const std::string kMessage =
    "From: a@b.c\r\nTo: d@e.f\r\nSubject: parts\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
    "--outer\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n"
    "--inner\r\nContent-Type: text/plain\r\n\r\nplain\r\n"
    "--inner\r\nContent-Type: text/csv\r\nContent-Disposition: attachment; "
    "filename*=UTF-8''%D0%B7%D0%B2%D1%96%D1%82.csv\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
    "a;b=3D1\r\n"
    "--inner--\r\n"
    "--outer\r\nContent-Type: image/png\r\nContent-Disposition: inline; filename=\"logo.png\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\niVBORw==\r\n"
    "--outer\r\nContent-Type: application/octet-stream\r\nContent-Disposition: ATTACHMENT; "
    "filename=\"=?UTF-8?B?0LTQsNC90ZYuYmlu?=\"\r\nContent-Transfer-Encoding: base64\r\n\r\nAAEC/w==\r\n"
    "--outer--\r\n";

// The message is parsed anew for each block, because a handle lives in the block that created it
// as far as these checks use it.
TEST(MimeMessages, AttachmentsAreListedParentsFirstAndDecoded) {
  TQVSBlock block;
  const std::string declare = "DECLARE VARIABLE M VARIANT;";
  const std::string open = "M = qvsc_mime_CreateMessage(" + Quoted(kMessage) + ");\n";
  // The inner attachment comes first, and its =3D decodes to "=", giving a;b=1. AAEC/w== decodes
  // to the bytes 00 01 02 FF: length 4 shows that the leading NUL cuts nothing, and the fourth
  // byte, counted from 1, is 255. The upper-case ATTACHMENT counts, the inline logo does not.
  EXPECT_EQ(
      RunBlock(
          block, declare,
          open +
              "R = qvsc_mime_GetAttachmentCount(M) || '|' || qvsc_mime_GetAttachmentFileName(M, 0) || "
              "'|' || qvsc_mime_GetAttachmentData(M, 0) || '|' || qvsc_mime_GetAttachmentFileName(M, 1) || "
              "'|' || qvsc_Length(qvsc_mime_GetAttachmentData(M, 1)) || '|' || "
              "qvsc_Ord(qvsc_Copy(qvsc_mime_GetAttachmentData(M, 1), 4, 1));"),
      "2|звіт.csv|a;b=1|дані.bin|4|255");
  // Valid indexes are 0 and 1, so 2 and -1 lie just outside on either side. An unknown handle and
  // a null message also give null and raise no error.
  for (const char* call :
       {"qvsc_mime_GetAttachmentFileName(M, 2)", "qvsc_mime_GetAttachmentData(M, -1)",
        "qvsc_mime_GetAttachmentCount(12345)", "qvsc_mime_CreateMessage(null)"}) {
    EXPECT_EQ(RunBlock(block, declare, open + "R = " + std::string(call) + ";"), "<null>") << call;
  }
  // Freeing ends the handle: asking again gives null, not the former count of 2.
  EXPECT_EQ(RunBlock(block, declare, open + "qvsc_mime_FreeMessage(M); R = qvsc_mime_GetAttachmentCount(M);"),
            "<null>");
  // Text without any MIME structure is still accepted as a message, so the count is 0 and not
  // null.
  EXPECT_EQ(RunBlock(block, declare,
                     "R = qvsc_mime_GetAttachmentCount(qvsc_mime_CreateMessage('no mime at all'));"),
            "0");
}

}  // namespace
}  // namespace qvs
