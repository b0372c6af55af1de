<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>rigvane::TranslationProbe</name>
    <message>
        <source>probe</source>
        <translation>probe (en-US)</translation>
    </message>
</context>
</TS>
