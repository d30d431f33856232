/*
 * Keeps a typed value apart from the shown item of a combo box. setValue() stores the value and
 * shows the first item that carries it. The user picking an item copies that item's data into the
 * value. The m_internal flag marks index changes made by the code itself, so that adding, clearing
 * or reselecting items never overwrites the value or emits valueChanged.
 */
#include "platform/imagecombo.h"

TImageComboBox::TImageComboBox(QWidget *parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(16);
    connect(this, &QComboBox::currentIndexChanged, this, &TImageComboBox::currentIndexChange);
}

void TImageComboBox::addValue(const QVariant &value, const QString &text, const QIcon &icon)
{
    m_internal = true;
    addItem(icon, text, value);
    m_internal = false;
    // The first item added to an empty box becomes the current one; the value decides.
    showValue();
}

void TImageComboBox::clearItems()
{
    m_internal = true;
    clear();
    m_internal = false;
}

int TImageComboBox::indexOfValue(const QVariant &value) const
{
    if (!value.isValid())
        return -1;
    for (int i = 0; i < count(); ++i)
        if (itemData(i) == value)
            return i;
    return -1;
}

void TImageComboBox::setValue(const QVariant &value)
{
    // The type check counts 5 becoming 5LL as a change, even though the two compare equal, so
    // listeners learn of the new type.
    const bool changed = value != m_value || value.typeId() != m_value.typeId();
    m_value = value;
    showValue();
    if (changed)
        emit valueChanged(m_value);
}

void TImageComboBox::showValue()
{
    const int index = indexOfValue(m_value);
    if (index == currentIndex())
        return;
    m_internal = true;
    setCurrentIndex(index);
    m_internal = false;
}

void TImageComboBox::currentIndexChange(int index)
{
    // A negative index comes from clearing or from a value no item carries; neither touches the
    // stored value.
    if (m_internal || index < 0)
        return;
    const QVariant chosen = itemData(index);
    if (chosen == m_value && chosen.typeId() == m_value.typeId())
        return;
    m_value = chosen;
    emit valueChanged(m_value);
}
