<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>FolderLocation</name>
    <message>
        <source>Home</source>
        <translation>Dossier personnel</translation>
    </message>
    <message>
        <source>External disk</source>
        <translation>Disque externe</translation>
    </message>
</context>
<context>
    <name>HeuristicClassifier</name>
    <message>
        <source>Finance</source>
        <translation>Finances</translation>
    </message>
    <message>
        <source>Work</source>
        <translation>Travail</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Creative</source>
        <translation>Création</translation>
    </message>
    <message>
        <source>Media</source>
        <translation>Médias</translation>
    </message>
    <message>
        <source>Personal</source>
        <translation>Personnel</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
    <message>
        <source>Essentials</source>
        <translation>Essentiels</translation>
    </message>
</context>
<context>
    <name>Theme</name>
    <message>
        <source>To sort</source>
        <translation>À trier</translation>
    </message>
</context>
</TS>
