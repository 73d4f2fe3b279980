<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AppSettings</name>
    <message>
        <location filename="../../src/model/AppSettings.cpp" line="217"/>
        <source>Under the tray icon</source>
        <translation>Sous l’icône de la zone de notification</translation>
    </message>
    <message>
        <location filename="../../src/model/AppSettings.cpp" line="218"/>
        <source>Center of the screen</source>
        <translation>Au centre de l’écran</translation>
    </message>
    <message>
        <location filename="../../src/model/AppSettings.cpp" line="293"/>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
</context>
<context>
    <name>DialogChoosers</name>
    <message>
        <location filename="../../src/model/ModelEnvironment.cpp" line="113"/>
        <source>Pictures (%1)</source>
        <translation>Images (%1)</translation>
    </message>
</context>
<context>
    <name>Files</name>
    <message>
        <location filename="../../src/platform/Files.cpp" line="54"/>
        <source>Computer</source>
        <translation>Ordinateur</translation>
    </message>
</context>
<context>
    <name>FolderIntelligence</name>
    <message>
        <location filename="../../src/intelligence/IntelligenceTexts.h" line="16"/>
        <source>On-device AI sorts, names and finds your folders, on this computer.</source>
        <translation>L’IA locale trie, nomme et retrouve vos dossiers, sur cet ordinateur.</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/IntelligenceTexts.h" line="17"/>
        <source>Turned off. Folders are sorted with simple rules.</source>
        <translation>Désactivée. Les dossiers sont triés avec des règles simples.</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/IntelligenceTexts.h" line="18"/>
        <source>Start a local model server to let on-device AI sort your folders.</source>
        <translation>Lancez un serveur de modèle local pour que l’IA locale trie vos dossiers.</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/IntelligenceTexts.h" line="21"/>
        <source>The model server has no model to use. Download one (for example “ollama pull llama3.2”) or check CUBBYHOLD_MODEL. Folders are sorted with simple rules until then.</source>
        <translation>Le serveur de modèles n’a aucun modèle utilisable. Téléchargez-en un (par exemple « ollama pull llama3.2 ») ou vérifiez CUBBYHOLD_MODEL. Les dossiers sont triés avec des règles simples en attendant.</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/IntelligenceTexts.h" line="24"/>
        <source>On-device AI is unavailable. Folders are sorted with simple rules.</source>
        <translation>L’IA locale n’est pas disponible. Les dossiers sont triés avec des règles simples.</translation>
    </message>
</context>
<context>
    <name>FolderLocation</name>
    <message>
        <location filename="../../src/library/FolderLocation.cpp" line="65"/>
        <source>Home</source>
        <translation>Dossier personnel</translation>
    </message>
    <message>
        <location filename="../../src/library/FolderLocation.cpp" line="93"/>
        <location filename="../../src/library/FolderLocation.cpp" line="106"/>
        <source>External disk</source>
        <translation>Disque externe</translation>
    </message>
</context>
<context>
    <name>FolderStore</name>
    <message>
        <location filename="../../src/library/FolderStore_Themes.cpp" line="156"/>
        <source>New Theme</source>
        <translation>Nouveau thème</translation>
    </message>
</context>
<context>
    <name>HeuristicClassifier</name>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="36"/>
        <source>Finance</source>
        <translation>Finances</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="41"/>
        <source>Work</source>
        <translation>Travail</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="45"/>
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="51"/>
        <source>Creative</source>
        <translation>Création</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="56"/>
        <source>Media</source>
        <translation>Médias</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="62"/>
        <source>Personal</source>
        <translation>Personnel</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="120"/>
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
    <message>
        <location filename="../../src/intelligence/HeuristicClassifier.cpp" line="475"/>
        <source>Essentials</source>
        <translation>Essentiels</translation>
    </message>
</context>
<context>
    <name>HotKeyPortal</name>
    <message>
        <location filename="../../src/platform/HotKeyPortal.cpp" line="179"/>
        <source>Show the Cubbyhold panel</source>
        <translation>Afficher le panneau de Cubbyhold</translation>
    </message>
</context>
<context>
    <name>KeyCombo</name>
    <message>
        <location filename="../../src/model/KeyCombo.cpp" line="88"/>
        <source>Ctrl</source>
        <translation>Ctrl</translation>
    </message>
    <message>
        <location filename="../../src/model/KeyCombo.cpp" line="90"/>
        <source>Alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <location filename="../../src/model/KeyCombo.cpp" line="92"/>
        <source>Shift</source>
        <translation>Maj</translation>
    </message>
    <message>
        <location filename="../../src/model/KeyCombo.cpp" line="94"/>
        <source>Super</source>
        <translation>Super</translation>
    </message>
</context>
<context>
    <name>Theme</name>
    <message>
        <location filename="../../src/library/Theme.cpp" line="104"/>
        <source>To sort</source>
        <translation>À trier</translation>
    </message>
</context>
<context>
    <name>ThemeTint</name>
    <message>
        <location filename="../../src/library/Theme.cpp" line="75"/>
        <source>Blue</source>
        <translation>Bleu</translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="76"/>
        <source>Indigo</source>
        <translation>Indigo</translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="77"/>
        <source>Purple</source>
        <translation>Violet</translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="78"/>
        <source>Pink</source>
        <translation>Rose</translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="79"/>
        <source>Red</source>
        <translation>Rouge</translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="80"/>
        <source>Orange</source>
        <translation>Orange</translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="81"/>
        <source>Yellow</source>
        <translation>Jaune</translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="82"/>
        <source>Green</source>
        <translation>Vert</translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="83"/>
        <source>Mint</source>
        <translation>Menthe</translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="84"/>
        <source>Teal</source>
        <translation>Bleu canard</translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="85"/>
        <source>Cyan</source>
        <translation>Cyan</translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="86"/>
        <source>Brown</source>
        <translation>Marron</translation>
    </message>
    <message>
        <location filename="../../src/library/Theme.cpp" line="87"/>
        <source>Graphite</source>
        <translation>Graphite</translation>
    </message>
</context>
<context>
    <name>UpdateController</name>
    <message>
        <location filename="../../src/model/UpdateController.cpp" line="82"/>
        <source>Update checks are off</source>
        <translation>La recherche de mises à jour est désactivée</translation>
    </message>
    <message>
        <location filename="../../src/model/UpdateController.cpp" line="83"/>
        <source>This copy of Cubbyhold was built without an update feed, so it does not check for updates.</source>
        <translation>Cette copie de Cubbyhold a été compilée sans flux de mises à jour : elle n’en recherche pas.</translation>
    </message>
    <message>
        <location filename="../../src/model/UpdateController.cpp" line="138"/>
        <source>You&apos;re up to date!</source>
        <translation>Vous êtes à jour !</translation>
    </message>
    <message>
        <location filename="../../src/model/UpdateController.cpp" line="139"/>
        <source>Cubbyhold %1 is the newest version available.</source>
        <translation>Cubbyhold %1 est la version la plus récente.</translation>
    </message>
    <message>
        <location filename="../../src/model/UpdateController.cpp" line="143"/>
        <source>Update Error!</source>
        <translation>Erreur de mise à jour !</translation>
    </message>
    <message>
        <location filename="../../src/model/UpdateController.cpp" line="143"/>
        <source>Cubbyhold could not check for updates: %1</source>
        <translation>Cubbyhold n’a pas pu rechercher de mises à jour : %1</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <location filename="../../src/model/UpdateDialog.cpp" line="14"/>
        <source>A new version of Cubbyhold is available!</source>
        <translation>Une nouvelle version de Cubbyhold est disponible !</translation>
    </message>
    <message>
        <location filename="../../src/model/UpdateDialog.cpp" line="15"/>
        <source>Cubbyhold %1 is now available; you have %2.</source>
        <translation>Cubbyhold %1 est disponible ; vous avez la version %2.</translation>
    </message>
    <message>
        <location filename="../../src/model/UpdateDialog.cpp" line="30"/>
        <source>Release Notes</source>
        <translation>Notes de version</translation>
    </message>
    <message>
        <location filename="../../src/model/UpdateDialog.cpp" line="35"/>
        <source>Download…</source>
        <translation>Télécharger…</translation>
    </message>
    <message>
        <location filename="../../src/model/UpdateDialog.cpp" line="37"/>
        <source>Later</source>
        <translation>Plus tard</translation>
    </message>
    <message>
        <location filename="../../src/model/UpdateDialog.cpp" line="45"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../src/model/UpdateDialog.cpp" line="51"/>
        <source>Software Update</source>
        <translation>Mise à jour</translation>
    </message>
</context>
</TS>
