// Accelerator tables: which keys, with which of Shift, Ctrl and Alt held,
// give the window a command in place of reaching the focused control;
// which messages and windows they leave alone; and tables loaded from
// resources that are short, broken or replaced.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_fixture.h"

namespace core_test {
namespace {

constexpr WORD kTableId = 1;

struct Entry {
    BYTE flags;
    WORD key;
    WORD command;
};

std::vector<std::uint8_t> table_bytes(const std::vector<Entry>& entries) {
    std::vector<std::uint8_t> b;
    for (const Entry& e : entries)
        b.insert(b.end(), {e.flags, static_cast<std::uint8_t>(e.key), static_cast<std::uint8_t>(e.key >> 8),
                           static_cast<std::uint8_t>(e.command), static_cast<std::uint8_t>(e.command >> 8)});
    return b;
}

const std::vector<Entry> kTable = {
    {FVIRTKEY, VK_F1, 202},
    {FVIRTKEY | FALT, 'S', 602},
    {FVIRTKEY | FCONTROL | FSHIFT, VK_F1, 300},
    {0, 'x', 400},   // a character entry: left out, never matches
};

// A window with a field that has the focus, and the module's resources as
// the test makes them (each in a heap block of exactly its size, so that a
// read past the end is caught by AddressSanitizer).
class AcceleratorTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        m_dlg = top_level(WS_OVERLAPPED | WS_BORDER, 100, 100, 300, 200, WS_EX_DLGMODALFRAME);
        m_field = child(m_dlg, 101, WS_VISIBLE | WS_TABSTOP);
        ShowWindow(m_dlg, SW_SHOW);
        SetFocus(m_field);
        use_table(table_bytes(kTable));
        m_table = LoadAccelerators(GetModuleInstance(), MAKEINTRESOURCE(kTableId));
        recorder().clear();
    }
    void TearDown() override {
        Win16SetModuleResources(nullptr);
        CoreTest::TearDown();
    }

    void use_table(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& names = {}) {
        m_blocks.clear();
        m_entries.clear();
        add(RT_ACCELERATOR, kTableId, bytes);
        if (!names.empty()) add(RT_NAMETABLE, 1, names);
        m_module = MODULERESOURCES{m_entries.data(), static_cast<WORD>(m_entries.size())};
        Win16SetModuleResources(&m_module);
    }

    // The program's loop: the table first, then the dialog keys.
    void pump_loop() {
        MSG msg;
        for (int i = 0; i < 10000 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i) {
            if (!TranslateAccelerator(m_dlg, m_table, &msg) && !IsDialogMessage(m_dlg, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    }

    // Presses key with the modifiers held (down before, up after), as a
    // host reports it, and runs the loop.
    void press(std::vector<UINT> modifiers, UINT key) {
        for (UINT m : modifiers)
            HeadlessKeyDown(m);
        HeadlessKeyPress(key);
        for (UINT m : modifiers)
            HeadlessKeyUp(m);
        pump_loop();
    }

    // The commands the window was sent, each checked to come as from an
    // accelerator.
    std::vector<WPARAM> commands() const {
        std::vector<WPARAM> ids;
        for (const MSG& m : recorder().details) {
            if (m.hwnd != m_dlg || m.message != WM_COMMAND) continue;
            ids.push_back(m.wParam);
            EXPECT_EQ(m.lParam, MAKELPARAM(0, 1)) << "command " << m.wParam;
        }
        return ids;
    }
    std::vector<WPARAM> keys_the_field_got() const {
        std::vector<WPARAM> keys;
        for (const Seen& s : recorder().only({WM_KEYDOWN}))
            if (s.hwnd == m_field && s.wParam != VK_SHIFT && s.wParam != VK_CONTROL && s.wParam != VK_MENU)
                keys.push_back(s.wParam);
        return keys;
    }

    HWND m_dlg = 0;
    HWND m_field = 0;
    HACCEL m_table = 0;

private:
    void add(WORD type, WORD id, const std::vector<std::uint8_t>& bytes) {
        auto block = std::make_unique<std::uint8_t[]>(bytes.size());
        std::memcpy(block.get(), bytes.data(), bytes.size());
        m_entries.push_back(RESOURCEENTRY{type, id, block.get(), static_cast<DWORD>(bytes.size())});
        m_blocks.push_back(std::move(block));
    }
    std::vector<std::unique_ptr<std::uint8_t[]>> m_blocks;
    std::vector<RESOURCEENTRY> m_entries;
    MODULERESOURCES m_module{nullptr, 0};
};

TEST_F(AcceleratorTest, AKeyMatchesOnlyWithItsModifiersHeldExactly) {
    struct Case {
        const char* name;
        std::vector<UINT> held;
        UINT key;
        std::vector<WPARAM> command;   // none: the field gets the key
    };
    const Case cases[] = {
        {"F1", {}, VK_F1, {202}},
        {"Shift+F1", {VK_SHIFT}, VK_F1, {}},
        {"Ctrl+Shift+F1", {VK_CONTROL, VK_SHIFT}, VK_F1, {300}},
        {"Ctrl+Shift+Alt+F1", {VK_CONTROL, VK_SHIFT, VK_MENU}, VK_F1, {}},
        {"Alt+S", {VK_MENU}, 'S', {602}},
        {"S", {}, 'S', {}},
        {"Alt+Shift+S", {VK_MENU, VK_SHIFT}, 'S', {}},
        {"X, a character entry", {}, 'X', {}},
        {"Alt+D, no entry", {VK_MENU}, 'D', {}},
    };
    for (const Case& c : cases) {
        recorder().clear();
        press(c.held, c.key);
        EXPECT_EQ(commands(), c.command) << c.name;
        std::vector<WPARAM> reached = c.command.empty() ? std::vector<WPARAM>{c.key} : std::vector<WPARAM>{};
        EXPECT_EQ(keys_the_field_got(), reached) << c.name;
        EXPECT_EQ(GetFocus(), m_field) << c.name;
    }
}

TEST_F(AcceleratorTest, OnlyAKeyGoingDownInsideTheWindowIsTranslated) {
    HWND other = top_level(WS_POPUP | WS_VISIBLE, 500, 100, 50, 50);
    struct Case {
        const char* name;
        MSG msg;
    };
    const Case cases[] = {
        {"F1 released", {m_field, WM_KEYUP, VK_F1, 0, 0, {}}},
        {"a character", {m_field, WM_CHAR, 'x', 0, 0, {}}},
        {"F1 in another window", {other, WM_KEYDOWN, VK_F1, 0, 0, {}}},
        {"F1 for no window", {0, WM_KEYDOWN, VK_F1, 0, 0, {}}},
    };
    for (Case c : cases) {
        recorder().clear();
        EXPECT_EQ(TranslateAccelerator(m_dlg, m_table, &c.msg), 0) << c.name;
        EXPECT_EQ(commands(), std::vector<WPARAM>{}) << c.name;
    }
    MSG f1{m_field, WM_KEYDOWN, VK_F1, 0, 0, {}};
    EXPECT_EQ(TranslateAccelerator(m_dlg, m_table, &f1), 1) << "F1 in the field";
    EXPECT_EQ(TranslateAccelerator(m_dlg, 0, &f1), 0) << "no table";
    EXPECT_EQ(TranslateAccelerator(m_dlg, static_cast<HACCEL>(m_table + 7), &f1), 0) << "a handle of no table";
    EXPECT_EQ(TranslateAccelerator(0, m_table, &f1), 0) << "no window";
    EXPECT_EQ(TranslateAccelerator(m_dlg, m_table, nullptr), 0) << "no message";
}

TEST_F(AcceleratorTest, TablesAreFoundByIdOrNameAndLoadedOnce) {
    ASSERT_NE(m_table, 0);
    EXPECT_EQ(LoadAccelerators(GetModuleInstance(), MAKEINTRESOURCE(kTableId)), m_table);
    EXPECT_EQ(LoadAccelerators(0, MAKEINTRESOURCE(kTableId)), 0) << "the system has no tables";
    EXPECT_EQ(LoadAccelerators(GetModuleInstance(), MAKEINTRESOURCE(2)), 0);
    EXPECT_EQ(LoadAccelerators(GetModuleInstance(), "keys"), 0) << "no name table";

    // One record (6 bytes and the name with its zero) and the end of the table.
    std::vector<std::uint8_t> names = {11, 0, RT_ACCELERATOR, 0, kTableId, 0, 'K', 'E', 'Y', 'S', 0, 0, 0};
    use_table(table_bytes(kTable), names);
    HACCEL by_name = LoadAccelerators(GetModuleInstance(), "Keys");
    ASSERT_NE(by_name, 0);
    EXPECT_EQ(LoadAccelerators(GetModuleInstance(), MAKEINTRESOURCE(kTableId)), by_name);
}

// Whole entries are read; a part too short for one is not; a table whose
// resources were replaced translates nothing.
TEST_F(AcceleratorTest, ShortBrokenAndReplacedTables) {
    std::vector<std::uint8_t> one = table_bytes({{FVIRTKEY, VK_F1, 77}, {FVIRTKEY, 'Q', 78}});
    struct Case {
        const char* name;
        std::size_t size;
        bool loads;
        std::vector<WPARAM> commands_for_f1_and_q;
    };
    const Case cases[] = {
        {"two entries", 10, true, {77, 78}}, {"one entry and four bytes more", 9, true, {77}},
        {"one entry", 5, true, {77}},        {"less than an entry", 4, false, {}},
        {"one byte", 1, false, {}},
    };
    for (const Case& c : cases) {
        use_table(std::vector<std::uint8_t>(one.begin(), one.begin() + static_cast<long>(c.size)));
        MSG old_f1{m_field, WM_KEYDOWN, VK_F1, 0, 0, {}};
        EXPECT_EQ(TranslateAccelerator(m_dlg, m_table, &old_f1), 0) << c.name << ": the table before";
        m_table = LoadAccelerators(GetModuleInstance(), MAKEINTRESOURCE(kTableId));
        EXPECT_EQ(m_table != 0, c.loads) << c.name;
        recorder().clear();
        press({}, VK_F1);
        press({}, 'Q');
        EXPECT_EQ(commands(), c.commands_for_f1_and_q) << c.name;
    }
}

}   // namespace
}   // namespace core_test
