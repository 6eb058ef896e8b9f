#include "velvix/core/asset_paths.h"
#include "velvix/core/command_line.h"
#include "velvix/core/exit_flush.h"
#include "velvix/core/platform_choice.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/settings_watch.h"
#include "velvix/core/single_instance.h"
#include "velvix/core/termination_signals.h"
#include "velvix/core/user_folders.h"
#include "velvix/window/application_setup.h"
#include "velvix/window/platform_check.h"
#include "velvix/window/watch_window.h"

#include <QApplication>

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    using namespace velvix;

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Before anything needs a display or a folder: the help and the version work without both.
    const CommandLine command = parse_command_line(arguments);
    if (command.action == CommandLine::Action::Exit) {
        std::fputs(command.text.toLocal8Bit().constData(),
                   command.exit_status == 0 ? stdout : stderr);
        return command.exit_status;
    }

    settle_user_folders();
    QString reason;
    if (!ensure_app_data_dir(&reason)) {
        // Without the folder no setting can be kept, and a silent exit would leave the user
        // nothing to act on.
        const QString line = QStringLiteral("velvix: cannot create the settings folder %1: %2\n")
                                 .arg(APP_DATA_DIR(), reason);
        std::fputs(line.toLocal8Bit().constData(), stderr);
        return 1;
    }
    resolve_asset_paths();

    // The toolkit reads the variable only while it creates the application object; it is
    // taken away again so that programs started from the gadget, such as the web browser,
    // make their own choice. A -platform argument still wins over it.
    const std::optional<QByteArray> platform = forced_platform(current_session_environment());
    if (platform)
        qputenv("QT_QPA_PLATFORM", *platform);
    if (const std::optional<QString> problem = platform_start_problem(arguments)) {
        std::fputs((*problem + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        return 1;
    }
    // Qt 6 scales for high DPI by itself; the Qt 5 attributes for it are not set.
    QApplication app(argc, argv);
    if (platform)
        qunsetenv("QT_QPA_PLATFORM");
    // Before the application is named: the lock records the name it has now, the program's
    // file name, which is what a later start compares with the process that holds it.
    SingleInstance instance(SingleInstance::display_name(QGuiApplication::platformName()));
    const StartRequest request{command.reset_position, command.open_studio};
    const SingleInstance::Role role = instance.claim(request);
    if (!instance.message().isEmpty())
        std::fputs((instance.message() + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    if (role == SingleInstance::Role::Second) {
        // A plain start has what it came for once one gadget shows; an option is a task that a
        // gadget which never answered has not done.
        const bool asked_more = request.reset_position || request.open_studio;
        return instance.answered() || !asked_more ? 0 : 1;
    }
    quit_on_termination_signals(app);
    configure_application();

    // A drag stores the position on every mouse move; the disk is written off the GUI thread,
    // and the store's end writes what is still pending.
    SettingsManager store(SettingsManager::Saving::Background);
    // Qt ends the program with exit(1) when the X server goes away, past every destructor here.
    const ExitFlush flush_at_exit(store);
    WatchWindow window(store);
    // Another gadget with the same files (on a second display, say) or a hand edit.
    const SettingsWatch watch(store);
    QObject::connect(&watch, &SettingsWatch::changed, &window, &WatchWindow::apply_stored_settings);
    QObject::connect(&instance, &SingleInstance::show_requested, &window,
                     &WatchWindow::present_to_user);
    QObject::connect(&instance, &SingleInstance::reset_position_requested, &window,
                     &WatchWindow::reset_position);
    QObject::connect(&instance, &SingleInstance::studio_requested, &window,
                     &WatchWindow::open_studio);
    if (command.reset_position)
        window.reset_position();
    window.show();
    if (command.open_studio)
        window.open_studio();
    return QApplication::exec();
}
