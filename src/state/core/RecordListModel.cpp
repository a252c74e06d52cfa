/*
 * Looks up rows using only the virtual rowCount(), roleNames() and data(), so it works for every
 * record model.
 */
#include "state/core/RecordListModel.h"

#include <algorithm>

QVariantMap RecordListModelBase::get(int row) const
{
    QVariantMap out;
    if (row < 0 || row >= rowCount())
        return out;
    const QModelIndex index = this->index(row, 0);
    const auto names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        out.insert(QString::fromUtf8(it.value()), data(index, it.key()));
    return out;
}

int RecordListModelBase::rowWith(const QString &roleName, const QVariant &value, int near) const
{
    // A role name the model doesn't have gives -1 here and ends the search below.
    const int role = roleNames().key(roleName.toUtf8(), -1);
    const int rows = rowCount();
    if (role < 0 || rows == 0)
        return -1;
    near = std::clamp(near, 0, rows - 1);
    const auto holds = [&](int row) { return data(index(row, 0), role) == value; };
    // Tries the near row, then alternates below and above: with 8 rows and near 5 the order is 5,
    // 4, 6, 3, 7, 2, 1, 0.
    for (int step = 0; near + step < rows || near - step - 1 >= 0; ++step) {
        if (near + step < rows && holds(near + step))
            return near + step;
        if (near - step - 1 >= 0 && holds(near - step - 1))
            return near - step - 1;
    }
    return -1;
}
