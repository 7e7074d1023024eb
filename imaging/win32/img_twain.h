// The records and codes of the TWAIN protocol that a native-transfer acquisition exchanges (the
// protocol's own layouts, packed to 2 bytes): the library's side, the source manager's caller,
// and the test data source speak them alike.
#pragma once

#include <windows.h>

#include <cstdint>

#pragma pack(push, 2)
struct TwVersion {
  uint16_t major, minor, language, country;
  char info[34];
};
struct TwIdentity {
  uint32_t id;
  TwVersion version;
  uint16_t protocol_major, protocol_minor;
  uint32_t supported_groups;
  char manufacturer[34], product_family[34], product_name[34];
};
struct TwUserInterface {
  uint16_t show_ui, modal_ui;
  HANDLE parent;
};
struct TwEvent {
  void* event;
  uint16_t message;
};
struct TwPendingXfers {
  uint16_t count;
  uint32_t reserved;
};
struct TwStatus {
  uint16_t condition, data;
};
#pragma pack(pop)
static_assert(sizeof(TwIdentity) == 156, "TWAIN identity layout");

enum : uint32_t { DG_CONTROL = 1, DG_IMAGE = 2 };
enum : uint16_t {
  DAT_EVENT = 2, DAT_IDENTITY = 3, DAT_PARENT = 4, DAT_PENDINGXFERS = 5, DAT_STATUS = 8,
  DAT_USERINTERFACE = 9, DAT_IMAGENATIVEXFER = 0x0104,
};
enum : uint16_t {
  MSG_NULL = 0, MSG_GET = 0x0001, MSG_GETDEFAULT = 0x0003, MSG_RESET = 0x0007,
  MSG_XFERREADY = 0x0101, MSG_CLOSEDSREQ = 0x0102, MSG_CLOSEDSOK = 0x0103, MSG_OPENDSM = 0x0301,
  MSG_CLOSEDSM = 0x0302, MSG_OPENDS = 0x0401, MSG_CLOSEDS = 0x0402, MSG_USERSELECT = 0x0403,
  MSG_DISABLEDS = 0x0501, MSG_ENABLEDS = 0x0502, MSG_PROCESSEVENT = 0x0601, MSG_ENDXFER = 0x0701,
};
enum : uint16_t {
  TWRC_SUCCESS = 0, TWRC_FAILURE = 1, TWRC_CANCEL = 3, TWRC_DSEVENT = 4, TWRC_NOTDSEVENT = 5,
  TWRC_XFERDONE = 6,
};
enum : uint16_t { TWCC_SUCCESS = 0, TWCC_NODS = 3, TWCC_BADPROTOCOL = 9 };
