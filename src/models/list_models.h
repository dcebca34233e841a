#pragma once

#include "record_list_model.h"
#include "server_model.h"
#include "stream_model.h"

#include <QSet>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

class StreamListModel : public GadgetListModel<StreamModel> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists belong to AppProvider")

public:
    using GadgetListModel::GadgetListModel;

    // What the guide says is on now, as the role "nowNext": what `lookup` answers for a row
    // (it must answer at once, from what was read; undefined without a lookup).
    static constexpr int NowNextRole = Qt::UserRole + 1001;
    using NowNextLookup = std::function<QVariant(const StreamModel &)>;
    void setNowNext(NowNextLookup lookup) { m_nowNext = std::move(lookup); }
    // Now and next of these entries were read: their rows change.
    void nowNextRead(const QStringList &ids)
    {
        const QSet<QString> read(ids.cbegin(), ids.cend());
        const auto &all = rows();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (!read.contains(all[i].id))
                continue;
            qsizetype last = i;
            while (last + 1 < all.size() && read.contains(all[last + 1].id))
                ++last;
            emit dataChanged(index(int(i)), index(int(last)), {NowNextRole});
            i = last;
        }
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != NowNextRole)
            return GadgetListModel::data(index, role);
        if (!m_nowNext || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return m_nowNext(rows().at(index.row()));
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names = GadgetListModel::roleNames();
        names.insert(NowNextRole, "nowNext");
        return names;
    }

    // The row of the entry with this id, or -1.
    Q_INVOKABLE int indexOfId(const QString &id) const
    {
        const auto &all = rows();
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i].id == id)
                return int(i);
        }
        return -1;
    }

private:
    NowNextLookup m_nowNext;
};

class ServerListModel : public GadgetListModel<ServerProfile> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists belong to AppProvider")

public:
    using GadgetListModel::GadgetListModel;
};

// Category names with their entry counts, in display order; "الكل" heads the list.
struct CategoryRow {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER id)
    Q_PROPERTY(qint64 count MEMBER count)

public:
    QString id; // the category name is its identity
    qint64 count = 0;
    bool operator==(const CategoryRow &) const = default;
};

class CategoryListModel : public GadgetListModel<CategoryRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists belong to AppProvider")

public:
    using GadgetListModel::GadgetListModel;

    QStringList names() const
    {
        QStringList out;
        out.reserve(rows().size());
        for (const CategoryRow &r : rows())
            out.append(r.id);
        return out;
    }
};
