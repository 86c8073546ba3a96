// The user's identity and the server list, from the home connection.
#include "netware/server_list.h"

#include <array>

#include <nwcalls.h>

#include "app/state.h"
#include "netware/text.h"

namespace {

constexpr NWCONN_HANDLE kHomeConnection = 1;
constexpr int kNameSize = NW_MAX_OBJECT_NAME_LEN;   // 48 bytes
constexpr int kLoginTimeSize = 20;

}   // namespace

void FindUserName() {
    NWCONN_NUM number = 0;
    NWGETCONNECTIONNUMBER(kHomeConnection, &number);

    std::array<char, kNameSize> name;
    name.fill(' ');
    std::array<std::uint8_t, kLoginTimeSize> login_time;
    login_time.fill(' ');
    NWOBJ_TYPE type = 0;
    NWOBJ_ID id = 0;
    NWGETCONNECTIONINFORMATION(kHomeConnection, number, name.data(), &type, &id, login_time.data());

    UserName = std::string(TrimBlanks(UpToNul(name.data(), name.size())));
}

void FillServerList() {
    NWOBJ_ID scan_id = 0xFFFFFFFF;
    std::array<char, kNameSize> name;
    name.fill(' ');
    int rows = 0;

    // One scan call per entry, eight in all: once the bindery has no more
    // file servers every further call fails the same way.
    for (ServerEntry& entry : ServerTable) {
        NWOBJ_TYPE type = 0;
        std::uint8_t has_properties = 0, flags = 0, security = 0;
        if (NWSCANOBJECT(kHomeConnection, "*", OT_FILE_SERVER, &scan_id, name.data(), &type, &has_properties,
                         &flags, &security) != 0)
            continue;
        entry.name = std::string(UpToNul(name.data(), name.size()));

        NWCONN_HANDLE handle = 0;
        std::uint16_t reserved = 0;
        if (NWGETCONNECTIONHANDLE(entry.name.c_str(), 0, &handle, &reserved) != 0) continue;
        if (NWISIDINUSE(handle) == 0) continue;

        SendMessage(ServerList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name.c_str()));
        entry.attached = 1;
        entry.row = rows++;
    }

    for (int row = 0; row < kServerCount; ++row)
        SendMessage(ServerList, LB_SETSEL, TRUE, row);
}
