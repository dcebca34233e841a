#pragma once

#include "record_list_model.h"
#include "server_model.h"
#include "stream_model.h"

#include <QtQmlIntegration/qqmlintegration.h>

class StreamListModel : public GadgetListModel<StreamModel> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lists belong to AppProvider")

public:
    using GadgetListModel::GadgetListModel;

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
