#pragma once

#include <QAbstractListModel>
#include <QMetaProperty>
#include <QVariant>

// Base of the list models views bind to. Each list keeps one model object for the life of the
// holder; replacing its rows emits the smallest change so views keep focus and scroll position.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }
    // The whole record of a row as a QML value, or undefined outside the range.
    Q_INVOKABLE virtual QVariant get(int row) const = 0;

signals:
    void countChanged();
};

// Rows are Q_GADGET records with an `id`; roles are the record's properties in declaration
// order, plus "record" for the whole value.
template <typename T>
class GadgetListModel : public RecordListModel {
public:
    using RecordListModel::RecordListModel;

    static constexpr int RecordRole = Qt::UserRole + 1000;

    const QList<T> &rows() const { return m_rows; }
    bool isEmpty() const { return m_rows.isEmpty(); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const T &row = m_rows.at(index.row());
        if (role == RecordRole)
            return QVariant::fromValue(row);
        const int prop = role - Qt::UserRole;
        const QMetaObject &mo = T::staticMetaObject;
        if (prop < 0 || prop >= mo.propertyCount())
            return {};
        return mo.property(prop).readOnGadget(&row);
    }

    QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        const QMetaObject &mo = T::staticMetaObject;
        for (int i = 0; i < mo.propertyCount(); ++i)
            names.insert(Qt::UserRole + i, mo.property(i).name());
        names.insert(RecordRole, "record");
        return names;
    }

    QVariant get(int row) const override
    {
        return row >= 0 && row < m_rows.size() ? QVariant::fromValue(m_rows.at(row)) : QVariant();
    }

    // Rows whose id is kept stay in place (changed values only signal dataChanged); the
    // differing middle is removed and inserted. An identical list emits nothing.
    void replace(const QList<T> &rows)
    {
        if (rows == m_rows)
            return;
        const qsizetype oldCount = m_rows.size();
        const qsizetype newCount = rows.size();
        qsizetype prefix = 0;
        while (prefix < oldCount && prefix < newCount && m_rows[prefix].id == rows[prefix].id)
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < oldCount - prefix && suffix < newCount - prefix
               && m_rows[oldCount - 1 - suffix].id == rows[newCount - 1 - suffix].id)
            ++suffix;

        const qsizetype removed = oldCount - prefix - suffix;
        const qsizetype inserted = newCount - prefix - suffix;
        if (removed > 0) {
            beginRemoveRows({}, int(prefix), int(prefix + removed - 1));
            m_rows.remove(prefix, removed);
            endRemoveRows();
        }
        if (inserted > 0) {
            beginInsertRows({}, int(prefix), int(prefix + inserted - 1));
            m_rows.insert(prefix, inserted, T{});
            std::copy(rows.begin() + prefix, rows.begin() + prefix + inserted,
                      m_rows.begin() + prefix);
            endInsertRows();
        }
        // Kept rows may carry new values (a changed rating, a progress update).
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i] == rows[i])
                continue;
            qsizetype last = i;
            while (last + 1 < m_rows.size() && !(m_rows[last + 1] == rows[last + 1]))
                ++last;
            std::copy(rows.begin() + i, rows.begin() + last + 1, m_rows.begin() + i);
            emit dataChanged(index(int(i)), index(int(last)));
            i = last;
        }
        if (oldCount != newCount)
            emit countChanged();
    }

    void clear() { replace({}); }

private:
    QList<T> m_rows;
};
