<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name>Message</name>
    <message>
        <source>Recording saved: %1</source>
        <translation>تم حفظ التسجيل: %1</translation>
    </message>
</context>
</TS>
