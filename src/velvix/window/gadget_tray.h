#pragma once

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace velvix {

class MenuHost;

// The gadget's icon in the system tray: its menu is the gadget's own, built afresh at each
// opening, with "Show Velvix" first; a left click brings the gadget back. It is the way to a
// gadget below other windows, or one that lets every click through.
class GadgetTray : public QObject {
    Q_OBJECT

public:
    explicit GadgetTray(MenuHost& host, QObject* parent = nullptr);
    ~GadgetTray() override;
    GadgetTray(const GadgetTray&) = delete;
    GadgetTray& operator=(const GadgetTray&) = delete;

    // Whether a tray runs on this desktop that could show the icon.
    [[nodiscard]] static bool available();
    void set_shown(bool shown);
    [[nodiscard]] bool shown() const;

private:
    void _rebuild_menu();

    MenuHost& _host;
    std::unique_ptr<QMenu> _menu;
    QSystemTrayIcon* _icon = nullptr;
};

} // namespace velvix
