#pragma once

#include <QPainter>

namespace velvix {

// Qt 6.4 has no QPainterStateGuard: saves the painter's state and restores it on every way out
// of the scope, a throwing draw step included.
class PainterStateGuard {
public:
    explicit PainterStateGuard(QPainter& painter)
        : m_painter(painter) {
        m_painter.save();
    }
    ~PainterStateGuard() { m_painter.restore(); }
    PainterStateGuard(const PainterStateGuard&) = delete;
    PainterStateGuard& operator=(const PainterStateGuard&) = delete;

private:
    QPainter& m_painter;
};

} // namespace velvix
