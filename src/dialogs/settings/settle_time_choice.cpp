/*
 * Offers the settle times in a combo box, each entry carrying its milliseconds as item data, so
 * the shown text is never parsed back.
 */
#include "dialogs/settings/settle_time_choice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "core/process_values.h"
#include "core/settle_time.h"
#include "core/controller/view_controller.h"

SettleTimeChoice::SettleTimeChoice(QWidget* parent) : QWidget(parent), m_choices(new QComboBox(this))
{
    auto* label = new QLabel(tr("Turn after the sensor stays still for:"), this);
    label->setBuddy(m_choices);
    m_choices->setObjectName(QStringLiteral("settleTimeComboBox"));
    for (const int ms : settle_time::choicesMs()) {
        // 1500 ms would read "1.5 s", with the decimal mark of the user's locale.
        const QString text = ms == 0 ? tr("at once") : tr("%1 s").arg(QLocale().toString(ms / 1000.0));
        m_choices->addItem(text, ms);
    }
    // findData gives -1 for a delay that is not among the choices, which leaves the box without a
    // selection.
    m_choices->setCurrentIndex(m_choices->findData(settle_time::delayMs()));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(m_choices);
    layout->addStretch();
    // activated, not currentIndexChanged: only the user's choice is stored.
    connect(m_choices, &QComboBox::activated, this, [this](int index) {
        // Stored before the controller is called, so that waiting turns are judged by the new
        // time.
        settle_time::setDelayMs(m_choices->itemData(index).toInt());
        if (ViewController* controller = process::currentController())
            controller->turnStillSensorsDisplays();
    });
}
