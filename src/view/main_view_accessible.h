// The main view as a screen reader sees it: a list whose children are the
// display and sensor items, each named as a sighted user reads it.
#pragma once

#include <QAccessibleWidget>
#include <QPointer>

#include "view/main_view.h"

// Makes Qt give every MainView the interface below. Safe to call more than once.
void installMainViewAccessibility();

class MainViewAccessible : public QAccessibleWidget {
public:
    explicit MainViewAccessible(MainView* view);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text t) const override;

private:
    MainView* view() const;
};

// One item, named by its key; it reads everything from the view when asked.
// Its actions do what the keys do: a sensor is picked up or its menu opened
// (the mounting), a display takes the carried sensor or shows its number.
class ViewItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ViewItemAccessible(MainView* view, QString key) : m_view(view), m_key(std::move(key)) {}

    QString key() const { return m_key; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    QString localizedActionName(const QString& name) const override;
    QString localizedActionDescription(const QString& name) const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

    // The action names as AT-SPI gives them.
    static const QString pickUpAction, mountingAction, linkAction, identifyAction;

private:
    QPointer<MainView> m_view;
    QString m_key;
};
