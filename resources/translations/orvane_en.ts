<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>ViewController</name>
    <message>
        <source>Serial Port Disconnected</source>
        <translation>Serial Port Disconnected</translation>
    </message>
    <message>
        <source>Serial Port %@ was disconnected from your Mac.</source>
        <translation>Serial Port %@ was disconnected from your computer.</translation>
    </message>
</context>
<context>
    <name>DisplayStatus</name>
    <message>
        <source>Display %1 could not be turned to %2°.</source>
        <translation>Display %1 could not be turned to %2°.</translation>
    </message>
    <message>
        <source>Display %1 (%2) could not be turned to %3°.</source>
        <translation>Display %1 (%2) could not be turned to %3°.</translation>
    </message>
    <message>
        <source>The display service (%1) lists no display that is switched on: there is nothing to turn.</source>
        <translation>The display service (%1) lists no display that is switched on: there is nothing to turn.</translation>
    </message>
    <message>
        <source>The display service (%1) is not answering: displays are turned again once it is back.</source>
        <translation>The display service (%1) is not answering: displays are turned again once it is back.</translation>
    </message>
</context>
</TS>
