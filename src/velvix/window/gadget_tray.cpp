/*
 * Shows a tray icon whose menu is refilled from the host each time it is about to open. The icon
 * is made on the first request to show it and afterwards only hidden and shown, while the menu
 * object lives as long as the tray object.
 */
#include "velvix/window/gadget_tray.h"

#include "velvix/core/asset_paths.h"
#include "velvix/core/identity.h"
#include "velvix/window/context_menu.h"
#include "velvix/window/menu_host.h"

#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace velvix {

// The menu has no parent widget, so the unique_ptr is its sole owner; setContextMenu does not take
// it over.
GadgetTray::GadgetTray(MenuHost& host, QObject* parent)
    : QObject(parent)
    , _host(host)
    , _menu(std::make_unique<QMenu>()) {
    _menu->setObjectName(QStringLiteral("tray_menu"));
    // Built as the menu opens, with the marks the store holds then, as the gadget's own menu
    // is; an icon nobody clicks holds no menu entries.
    connect(_menu.get(), &QMenu::aboutToShow, this, &GadgetTray::_rebuild_menu);
}

// Defined here, where QMenu is complete, as the unique_ptr's deleter requires.
GadgetTray::~GadgetTray() = default;

bool GadgetTray::available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void GadgetTray::set_shown(bool shown) {
    if (!shown) {
        if (_icon != nullptr)
            _icon->hide();
        return;
    }
    if (_icon == nullptr) {
        _icon = new QSystemTrayIcon(this);
        _icon->setObjectName(QStringLiteral("tray_icon"));
        _icon->setIcon(QFileInfo(ICON_PATH()).isFile() ? QIcon(ICON_PATH()) : QIcon());
        _icon->setToolTip(APP_NAME);
        _icon->setContextMenu(_menu.get());
        connect(_icon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger)
                        _host.present_to_user();
                });
    }
    _icon->show();
}

bool GadgetTray::shown() const {
    return _icon != nullptr && _icon->isVisible();
}

void GadgetTray::_rebuild_menu() {
    _menu->clear();
    // clear() leaves the sub-menus alive as children of the menu, so they would pile up with every
    // opening. Only direct children are deleted, since deeper ones die with their parents.
    for (QMenu* sub : _menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        delete sub;
    fill_context_menu(_host, *_menu, MenuPlace::Tray);
}

} // namespace velvix
