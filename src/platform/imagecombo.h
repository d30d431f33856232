#pragma once
// A combo box whose items carry a typed value (item data) and an image.
//
// The value is kept apart from the shown item: setValue() with a value no item carries
// shows no item and keeps the value, clearing the items keeps it, and an item added with
// the value shows it again. So a list that is refilled (or could not be read) never
// changes the value behind the user's back; only the user's choice or setValue() does.
#include <QComboBox>
#include <QIcon>
#include <QVariant>

class TImageComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TImageComboBox(QWidget *parent = nullptr);

    // Appends an item. Items are added through this, not through addItem().
    void addValue(const QVariant &value, const QString &text, const QIcon &icon = QIcon());
    // Removes every item; the value stays.
    void clearItems();

    // The first item carrying the value (numbers compare by value, 5 == 5LL); -1 for none.
    int indexOfValue(const QVariant &value) const;
    QVariant value() const { return m_value; }
    // Shows the first item carrying the value, or no item when none does.
    void setValue(const QVariant &value);
    // An item shows the value.
    bool valueShown() const { return currentIndex() >= 0; }

signals:
    void valueChanged(const QVariant &value);

private:
    void currentIndexChange(int index);
    void showValue();
    QVariant m_value;
    bool m_internal = false;
};
