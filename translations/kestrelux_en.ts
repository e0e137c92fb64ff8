<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>kestrelux::gui::MainWindow</name>
    <message numerus="yes">
        <source>Connected automatically to %n server(s).</source>
        <translation>
            <numerusform>Connected automatically to %n server.</numerusform>
            <numerusform>Connected automatically to %n servers.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Add %n server(s): %1</source>
        <translation>
            <numerusform>Add %n server: %1</numerusform>
            <numerusform>Add %n servers: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Imported from %1: %n server(s).</source>
        <translation>
            <numerusform>Imported from %1: %n server.</numerusform>
            <numerusform>Imported from %1: %n servers.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n listener(s)</source>
        <translation>
            <numerusform>%n listener</numerusform>
            <numerusform>%n listeners</numerusform>
        </translation>
    </message>
</context>
</TS>
