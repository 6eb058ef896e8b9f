#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>
#include <vector>

namespace velvix {

// A read-only table whose order is the order users see. Lookups compare keys exactly and
// hand out pointers into the table, so looking up never copies or allocates.
template <typename Record> class Catalogue {
public:
    using Entry = std::pair<QString, Record>;

    Catalogue(std::initializer_list<Entry> entries)
        : m_entries(entries) {}

    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }
    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }
    const Entry& at(qsizetype index) const { return m_entries.at(static_cast<size_t>(index)); }

    const Record* find(QStringView key) const {
        for (const auto& [entry_key, record] : m_entries) {
            if (entry_key == key)
                return &record;
        }
        return nullptr;
    }
    bool contains(QStringView key) const { return find(key) != nullptr; }

    QStringList keys() const {
        QStringList result;
        result.reserve(size());
        for (const auto& entry : m_entries)
            result.append(entry.first);
        return result;
    }

private:
    std::vector<Entry> m_entries;
};

} // namespace velvix
