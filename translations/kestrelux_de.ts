<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Ask</name>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
</context>
<context>
    <name>Autostart</name>
    <message>
        <source>The startup list could not be changed.</source>
        <translation>Die Liste der Programme, die beim Anmelden starten, konnte nicht geändert werden.</translation>
    </message>
</context>
<context>
    <name>ConfigStore</name>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>Cannot create folder %1.</source>
        <translation>Der Ordner %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>The config file is not valid JSON: %1</source>
        <translation>Die Konfigurationsdatei ist kein gültiges JSON: %1</translation>
    </message>
    <message>
        <source>The config file does not have the expected structure.</source>
        <translation>Die Konfigurationsdatei hat nicht den erwarteten Aufbau.</translation>
    </message>
    <message>
        <source>The config file is missing a version number.</source>
        <translation>In der Konfigurationsdatei fehlt eine Versionsnummer.</translation>
    </message>
    <message>
        <source>The config file has an invalid version number.</source>
        <translation>Die Konfigurationsdatei hat eine ungültige Versionsnummer.</translation>
    </message>
    <message>
        <source>These settings come from a newer version of Quillonwave.</source>
        <translation>Diese Einstellungen stammen von einer neueren Version von Quillonwave.</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine gewöhnliche Datei</translation>
    </message>
</context>
<context>
    <name>Message</name>
    <message>
        <source>Cannot create the recording folder: %1</source>
        <translation>Der Aufnahmeordner kann nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>The recording disk is too full to start a recording.</source>
        <translation>Das Aufnahmelaufwerk ist zu voll, um eine Aufnahme zu starten.</translation>
    </message>
    <message>
        <source>The recording encoder could not start.</source>
        <translation>Der Aufnahme-Encoder konnte nicht starten.</translation>
    </message>
    <message>
        <source>Cannot open %1 for writing.</source>
        <translation>%1 kann nicht zum Schreiben geöffnet werden.</translation>
    </message>
    <message>
        <source>The recording encoder gave an error.</source>
        <translation>Der Aufnahme-Encoder hat einen Fehler gemeldet.</translation>
    </message>
    <message>
        <source>Only %1 free on the recording disk. Recording has stopped and the file was closed cleanly.</source>
        <translation>Nur noch %1 frei auf dem Aufnahmelaufwerk. Die Aufnahme wurde beendet und die Datei sauber geschlossen.</translation>
    </message>
    <message>
        <source>The recording disk is running low: %1 free.</source>
        <translation>Auf dem Aufnahmelaufwerk wird der Platz knapp: %1 frei.</translation>
    </message>
    <message>
        <source>The recording disk is running low: %1 free, enough for about %2.</source>
        <translation>Auf dem Aufnahmelaufwerk wird der Platz knapp: %1 frei, genug für etwa %2.</translation>
    </message>
    <message>
        <source>The header of %1 could not be completed: %2</source>
        <translation>Der Kopf von %1 konnte nicht vervollständigt werden: %2</translation>
    </message>
    <message>
        <source>Writing to %1 failed. Is the disk full?</source>
        <translation>Schreiben nach %1 fehlgeschlagen. Ist das Laufwerk voll?</translation>
    </message>
    <message>
        <source>No audio backend available.</source>
        <translation>Keine Audio-Schnittstelle verfügbar.</translation>
    </message>
    <message>
        <source>Cannot open the audio device.</source>
        <translation>Das Audiogerät kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The audio input was lost (code %1). Sending silence until it is back.</source>
        <translation>Der Audioeingang ist verloren gegangen (Code %1). Bis er zurück ist, wird Stille gesendet.</translation>
    </message>
    <message>
        <source>The audio input is back.</source>
        <translation>Der Audioeingang ist wieder da.</translation>
    </message>
    <message>
        <source>Recording stopped: %1</source>
        <translation>Aufnahme beendet: %1</translation>
    </message>
    <message>
        <source>Recording could not start: %1</source>
        <translation>Die Aufnahme konnte nicht starten: %1</translation>
    </message>
    <message>
        <source>Recording saved: %1</source>
        <translation>Aufnahme gespeichert: %1</translation>
    </message>
    <message>
        <source>Video: the H.264 encoder could not start; sending audio only.</source>
        <translation>Video: Der H.264-Encoder konnte nicht starten; es wird nur Audio gesendet.</translation>
    </message>
    <message>
        <source>Video: encoding failed (0x%1).</source>
        <translation>Video: Kodierung fehlgeschlagen (0x%1).</translation>
    </message>
    <message>
        <source>curl_easy_init failed (%1)</source>
        <translation>curl_easy_init fehlgeschlagen (%1)</translation>
    </message>
    <message>
        <source>no connection to %1 (%2)</source>
        <translation>keine Verbindung zu %1 (%2)</translation>
    </message>
    <message>
        <source>could not build the request (%1)</source>
        <translation>die Anfrage konnte nicht erstellt werden (%1)</translation>
    </message>
    <message>
        <source>no response (%1)</source>
        <translation>keine Antwort (%1)</translation>
    </message>
    <message>
        <source>sending failed (%1)</source>
        <translation>Senden fehlgeschlagen (%1)</translation>
    </message>
    <message>
        <source>could not send the request</source>
        <translation>die Anfrage konnte nicht gesendet werden</translation>
    </message>
    <message>
        <source>no answer from the server</source>
        <translation>keine Antwort vom Server</translation>
    </message>
    <message>
        <source>the server sent its audio stream instead of a status page</source>
        <translation>der Server hat seinen Audiostream statt einer Statusseite gesendet</translation>
    </message>
    <message>
        <source>not an HTTP answer</source>
        <translation>keine HTTP-Antwort</translation>
    </message>
    <message>
        <source>no viewer statistics chosen for this server</source>
        <translation>für diesen Server ist keine Zuschauerstatistik gewählt</translation>
    </message>
    <message>
        <source>no listener count in %1</source>
        <translation>keine Hörerzahl in %1</translation>
    </message>
    <message>
        <source>the Icecast status page for this mount point</source>
        <translation>der Icecast-Statusseite für diesen Mountpoint</translation>
    </message>
    <message>
        <source>the status page answered HTTP %1</source>
        <translation>die Statusseite antwortete mit HTTP %1</translation>
    </message>
    <message>
        <source>this server type has no listener count</source>
        <translation>dieser Servertyp liefert keine Hörerzahl</translation>
    </message>
    <message>
        <source>no listener count for stream %1</source>
        <translation>keine Hörerzahl für Stream %1</translation>
    </message>
    <message>
        <source>no listener count</source>
        <translation>keine Hörerzahl</translation>
    </message>
    <message>
        <source>/admin.cgi (with the password)</source>
        <translation>/admin.cgi (mit dem Passwort)</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1; %2: %3</source>
        <translation>%1; %2: %3</translation>
    </message>
    <message>
        <source>no Mixcloud user name for this server</source>
        <translation>kein Mixcloud-Benutzername für diesen Server</translation>
    </message>
    <message>
        <source>Mixcloud answered HTTP %1</source>
        <translation>Mixcloud antwortete mit HTTP %1</translation>
    </message>
    <message>
        <source>Mixcloud is not live (it can also return the last show)</source>
        <translation>Mixcloud ist nicht live (es kann auch die letzte Sendung liefern)</translation>
    </message>
    <message>
        <source>Twitch answered HTTP %1: %2</source>
        <translation>Twitch antwortete mit HTTP %1: %2</translation>
    </message>
    <message>
        <source>Twitch answered HTTP %1</source>
        <translation>Twitch antwortete mit HTTP %1</translation>
    </message>
    <message>
        <source>no Twitch access token in the answer</source>
        <translation>kein Twitch-Zugriffstoken in der Antwort</translation>
    </message>
    <message>
        <source>fill in the Twitch Client ID and secret in Settings</source>
        <translation>Twitch-Client-ID und -Secret in den Einstellungen eintragen</translation>
    </message>
    <message>
        <source>no Twitch channel for this server</source>
        <translation>kein Twitch-Kanal für diesen Server</translation>
    </message>
    <message>
        <source>the Twitch token was refused</source>
        <translation>das Twitch-Token wurde abgelehnt</translation>
    </message>
    <message>
        <source>the Twitch channel is not live</source>
        <translation>der Twitch-Kanal ist nicht live</translation>
    </message>
    <message>
        <source>YouTube answered HTTP %1</source>
        <translation>YouTube antwortete mit HTTP %1</translation>
    </message>
    <message>
        <source>no YouTube channel found for that name</source>
        <translation>kein YouTube-Kanal mit diesem Namen gefunden</translation>
    </message>
    <message>
        <source>fill in the YouTube API key in Settings</source>
        <translation>YouTube-API-Schlüssel in den Einstellungen eintragen</translation>
    </message>
    <message>
        <source>no YouTube channel or video for this server</source>
        <translation>kein YouTube-Kanal oder -Video für diesen Server</translation>
    </message>
    <message>
        <source>no video found for this YouTube channel</source>
        <translation>kein Video für diesen YouTube-Kanal gefunden</translation>
    </message>
    <message>
        <source>this YouTube video is not live</source>
        <translation>dieses YouTube-Video ist nicht live</translation>
    </message>
    <message>
        <source>the address names no laut.fm station</source>
        <translation>die Adresse nennt keinen laut.fm-Sender</translation>
    </message>
    <message>
        <source>laut.fm answered HTTP %1</source>
        <translation>laut.fm antwortete mit HTTP %1</translation>
    </message>
    <message>
        <source>the answer of laut.fm</source>
        <translation>der Antwort von laut.fm</translation>
    </message>
    <message>
        <source>Nothing answers on port %1 of %2. Shoutcast 1 sends to the port above the server port (%3 + 1). So fill in the server port your host gave you, not the one above it. Or is this a Shoutcast 2 server? Then choose Shoutcast 2.</source>
        <translation>Auf Port %1 von %2 antwortet nichts. Shoutcast 1 sendet an den Port über dem Serverport (%3 + 1). Tragen Sie also den Serverport ein, den Ihr Anbieter Ihnen genannt hat, nicht den darüber. Oder ist das ein Shoutcast-2-Server? Dann wählen Sie Shoutcast 2.</translation>
    </message>
    <message>
        <source>Nothing answers on port %1 of the server. Shoutcast 1 sends to the port above the server port (%3 + 1). So fill in the server port your host gave you, not the one above it. Or is this a Shoutcast 2 server? Then choose Shoutcast 2.</source>
        <translation>Auf Port %1 des Servers antwortet nichts. Shoutcast 1 sendet an den Port über dem Serverport (%3 + 1). Tragen Sie also den Serverport ein, den Ihr Anbieter Ihnen genannt hat, nicht den darüber. Oder ist das ein Shoutcast-2-Server? Dann wählen Sie Shoutcast 2.</translation>
    </message>
    <message>
        <source>Nothing answers on port %1 of %2. Check the port: it is the port of the stream (often 8000), not the port of your control panel or website. Also check that your server is running.</source>
        <translation>Auf Port %1 von %2 antwortet nichts. Prüfen Sie den Port: Es ist der Port des Streams (oft 8000), nicht der Ihres Control-Panels oder Ihrer Website. Prüfen Sie auch, ob Ihr Server läuft.</translation>
    </message>
    <message>
        <source>Nothing answers on port %1 of the server. Check the port: it is the port of the stream (often 8000), not the port of your control panel or website. Also check that your server is running.</source>
        <translation>Auf Port %1 des Servers antwortet nichts. Prüfen Sie den Port: Es ist der Port des Streams (oft 8000), nicht der Ihres Control-Panels oder Ihrer Website. Prüfen Sie auch, ob Ihr Server läuft.</translation>
    </message>
    <message>
        <source>The server has no stream with ID %1. Check the stream ID (under More) with your host; the first stream is 1.</source>
        <translation>Der Server hat keinen Stream mit der ID %1. Klären Sie die Stream-ID (unter Mehr) mit Ihrem Anbieter; der erste Stream ist 1.</translation>
    </message>
    <message>
        <source>The server does not accept this bitrate. Your host probably allows a lower one; choose that under Bitrate.</source>
        <translation>Der Server nimmt diese Bitrate nicht an. Ihr Anbieter erlaubt vermutlich eine niedrigere; wählen Sie diese unter Bitrate.</translation>
    </message>
    <message>
        <source>Wrong user name or password.</source>
        <translation>Falscher Benutzername oder falsches Passwort.</translation>
    </message>
    <message>
        <source>The user name is almost always &quot;source&quot; (you have &quot;%1&quot;), unless your host gave you a DJ account.</source>
        <translation>Der Benutzername ist fast immer „source“ (bei Ihnen „%1“), außer Ihr Anbieter hat Ihnen ein DJ-Konto gegeben.</translation>
    </message>
    <message>
        <source>The server rejected the password.</source>
        <translation>Der Server hat das Passwort abgelehnt.</translation>
    </message>
    <message>
        <source>Got a DJ account from your host? Many hosts want it as name:password in the password field.</source>
        <translation>Haben Sie ein DJ-Konto von Ihrem Anbieter? Viele Anbieter erwarten es als Name:Passwort im Passwortfeld.</translation>
    </message>
    <message>
        <source>The server does not know mount point %1. Check its name with your host; upper and lower case count.</source>
        <translation>Der Server kennt den Mountpoint %1 nicht. Klären Sie den Namen mit Ihrem Anbieter; Groß- und Kleinschreibung zählen.</translation>
    </message>
    <message>
        <source>This does not answer like an Icecast server. Is it a Shoutcast server? Then choose Shoutcast 2 (or Shoutcast 1) as the server type. Also check the port.</source>
        <translation>Das antwortet nicht wie ein Icecast-Server. Ist es ein Shoutcast-Server? Dann wählen Sie Shoutcast 2 (oder Shoutcast 1) als Servertyp. Prüfen Sie auch den Port.</translation>
    </message>
    <message>
        <source>This does not answer like a Shoutcast 1 server. Is it Icecast or Shoutcast 2? Check the server type and the port.</source>
        <translation>Das antwortet nicht wie ein Shoutcast-1-Server. Ist es Icecast oder Shoutcast 2? Prüfen Sie Servertyp und Port.</translation>
    </message>
    <message>
        <source>This does not answer like a Shoutcast 2 server. Is it Icecast, or an older Shoutcast? Then choose Icecast 2 or Shoutcast 1 as the server type. Also check the port.</source>
        <translation>Das antwortet nicht wie ein Shoutcast-2-Server. Ist es Icecast oder ein älteres Shoutcast? Dann wählen Sie Icecast 2 oder Shoutcast 1 als Servertyp. Prüfen Sie auch den Port.</translation>
    </message>
    <message>
        <source>Use the source password (some hosts call it the DJ or encoder password), not the password of your control panel or the admin password.</source>
        <translation>Verwenden Sie das Source-Passwort (manche Anbieter nennen es DJ- oder Encoder-Passwort), nicht das Passwort Ihres Control-Panels oder das Admin-Passwort.</translation>
    </message>
    <message>
        <source>The connection failed. Check the server address and the stream key.</source>
        <translation>Die Verbindung ist fehlgeschlagen. Prüfen Sie die Serveradresse und den Streamschlüssel.</translation>
    </message>
    <message>
        <source>Not every provider offers SSL/TLS on the stream. Ask your host, or turn &quot;Encrypted connection (SSL/TLS)&quot; off and connect without it.</source>
        <translation>Nicht jeder Anbieter bietet SSL/TLS für den Stream. Fragen Sie Ihren Anbieter, oder schalten Sie „Verschlüsselte Verbindung (SSL/TLS)“ aus und verbinden Sie ohne.</translation>
    </message>
    <message>
        <source>The encrypted (SSL/TLS) connection did not work: %1</source>
        <translation>Die verschlüsselte Verbindung (SSL/TLS) hat nicht funktioniert: %1</translation>
    </message>
    <message>
        <source>Server &quot;%1&quot; not found. Check the spelling. Fill in only the server name (for example radio.example.com), without http:// and without a port or path; those have their own fields.</source>
        <translation>Server „%1“ nicht gefunden. Prüfen Sie die Schreibweise. Tragen Sie nur den Servernamen ein (zum Beispiel radio.example.com), ohne http:// und ohne Port oder Pfad; dafür gibt es eigene Felder.</translation>
    </message>
    <message>
        <source>No answer from %2 on port %1. Check the server address and the port. A firewall (yours, or your network&apos;s) may also block the connection.</source>
        <translation>Keine Antwort von %2 auf Port %1. Prüfen Sie Serveradresse und Port. Auch eine Firewall (Ihre eigene oder die Ihres Netzwerks) kann die Verbindung blockieren.</translation>
    </message>
    <message>
        <source>No answer from the server on port %1. Check the server address and the port. A firewall (yours, or your network&apos;s) may also block the connection.</source>
        <translation>Keine Antwort vom Server auf Port %1. Prüfen Sie Serveradresse und Port. Auch eine Firewall (Ihre eigene oder die Ihres Netzwerks) kann die Verbindung blockieren.</translation>
    </message>
    <message>
        <source>The login works, but mount point %1 is busy or refuses this stream. Is something else still streaming to it, such as the AutoDJ of your host or another encoder? Stop that first. Otherwise check the name of the mount point and which format and bitrate your host allows.</source>
        <translation>Die Anmeldung funktioniert, aber der Mountpoint %1 ist belegt oder lehnt diesen Stream ab. Sendet noch etwas anderes dorthin, etwa der AutoDJ Ihres Anbieters oder ein anderer Encoder? Beenden Sie das zuerst. Prüfen Sie andernfalls den Namen des Mountpoints und welches Format und welche Bitrate Ihr Anbieter erlaubt.</translation>
    </message>
    <message>
        <source>The login works, but another source is already streaming to this stream. Is the AutoDJ of your host or another encoder still on? Stop that first.</source>
        <translation>Die Anmeldung funktioniert, aber eine andere Quelle sendet schon an diesen Stream. Läuft noch der AutoDJ Ihres Anbieters oder ein anderer Encoder? Beenden Sie das zuerst.</translation>
    </message>
    <message>
        <source>The server closed the connection. Check the server type, the port and the password.</source>
        <translation>Der Server hat die Verbindung geschlossen. Prüfen Sie Servertyp, Port und Passwort.</translation>
    </message>
    <message>
        <source>The connection failed. Check the server type, the address, the port and the password.</source>
        <translation>Die Verbindung ist fehlgeschlagen. Prüfen Sie Servertyp, Adresse, Port und Passwort.</translation>
    </message>
    <message>
        <source>Connection dropped during login.</source>
        <translation>Die Verbindung brach bei der Anmeldung ab.</translation>
    </message>
    <message>
        <source>The server did not accept the login request.</source>
        <translation>Der Server hat die Anmeldeanfrage nicht angenommen.</translation>
    </message>
    <message>
        <source>No response from the server to the login request.</source>
        <translation>Keine Antwort des Servers auf die Anmeldeanfrage.</translation>
    </message>
    <message>
        <source>The server did not respond with HTTP. Is this an Icecast server?</source>
        <translation>Der Server hat nicht mit HTTP geantwortet. Ist das ein Icecast-Server?</translation>
    </message>
    <message>
        <source>The server rejected the credentials for %1.</source>
        <translation>Der Server hat die Zugangsdaten für %1 abgelehnt.</translation>
    </message>
    <message>
        <source>Mountpoint %1 is already in use, or the format is not accepted.</source>
        <translation>Der Mountpoint %1 ist schon belegt, oder das Format wird nicht angenommen.</translation>
    </message>
    <message>
        <source>The server responded with HTTP %1.</source>
        <translation>Der Server antwortete mit HTTP %1.</translation>
    </message>
    <message>
        <source>Connection to the server was lost.</source>
        <translation>Die Verbindung zum Server ist verloren gegangen.</translation>
    </message>
    <message>
        <source>no server address</source>
        <translation>keine Serveradresse</translation>
    </message>
    <message>
        <source>no connection for the title update (%1)</source>
        <translation>keine Verbindung für die Titelaktualisierung (%1)</translation>
    </message>
    <message>
        <source>no encrypted connection for the title update (%1)</source>
        <translation>keine verschlüsselte Verbindung für die Titelaktualisierung (%1)</translation>
    </message>
    <message>
        <source>the connection dropped while sending the title</source>
        <translation>die Verbindung brach beim Senden des Titels ab</translation>
    </message>
    <message>
        <source>no answer from the server to the title update</source>
        <translation>keine Antwort des Servers auf die Titelaktualisierung</translation>
    </message>
    <message>
        <source>the server refused the password for title updates</source>
        <translation>der Server hat das Passwort für Titelaktualisierungen abgelehnt</translation>
    </message>
    <message>
        <source>the server answered HTTP %1</source>
        <translation>der Server antwortete mit HTTP %1</translation>
    </message>
    <message>
        <source>the server did not take the title: %1</source>
        <translation>der Server hat den Titel nicht übernommen: %1</translation>
    </message>
    <message>
        <source>Cannot resolve %1: %2</source>
        <translation>%1 kann nicht aufgelöst werden: %2</translation>
    </message>
    <message>
        <source>Connecting to %1:%2 failed: %3</source>
        <translation>Verbindung zu %1:%2 fehlgeschlagen: %3</translation>
    </message>
    <message>
        <source>Not connected.</source>
        <translation>Nicht verbunden.</translation>
    </message>
    <message>
        <source>TLS is not available on this system: %1</source>
        <translation>TLS ist auf diesem System nicht verfügbar: %1</translation>
    </message>
    <message>
        <source>The server&apos;s certificate is not accepted: it is %1.</source>
        <translation>Das Zertifikat des Servers wird nicht anerkannt: Es ist %1.</translation>
    </message>
    <message>
        <source>The server closed the connection during the TLS handshake. Does this server speak TLS on this port?</source>
        <translation>Der Server hat die Verbindung während des TLS-Handshakes geschlossen. Spricht dieser Server auf diesem Port TLS?</translation>
    </message>
    <message>
        <source>No answer from the server during the TLS handshake.</source>
        <translation>Keine Antwort des Servers während des TLS-Handshakes.</translation>
    </message>
    <message>
        <source>Connection dropped during the TLS handshake.</source>
        <translation>Die Verbindung brach während des TLS-Handshakes ab.</translation>
    </message>
    <message>
        <source>The TLS handshake failed: %1.</source>
        <translation>Der TLS-Handshake ist fehlgeschlagen: %1.</translation>
    </message>
    <message>
        <source>made out for a different server name (%1)</source>
        <translation>auf einen anderen Servernamen ausgestellt (%1)</translation>
    </message>
    <message>
        <source>issued by an authority that this computer does not trust (%1)</source>
        <translation>von einer Stelle ausgestellt, der dieser Computer nicht vertraut (%1)</translation>
    </message>
    <message>
        <source>the server does not speak TLS on this port (%1)</source>
        <translation>der Server spricht auf diesem Port kein TLS (%1)</translation>
    </message>
    <message>
        <source>expired or not yet valid (%1)</source>
        <translation>abgelaufen oder noch nicht gültig (%1)</translation>
    </message>
    <message>
        <source>the server and this computer have no encryption method in common (%1)</source>
        <translation>Server und dieser Computer haben kein gemeinsames Verschlüsselungsverfahren (%1)</translation>
    </message>
    <message>
        <source>revoked (%1)</source>
        <translation>widerrufen (%1)</translation>
    </message>
    <message>
        <source>not meant for a server (%1)</source>
        <translation>nicht für einen Server bestimmt (%1)</translation>
    </message>
    <message>
        <source>The server</source>
        <translation>Der Server</translation>
    </message>
    <message>
        <source>the server</source>
        <translation>dem Server</translation>
    </message>
    <message>
        <source>The server stopped the stream%1: %2</source>
        <translation>Der Server hat den Stream beendet%1: %2</translation>
    </message>
    <message>
        <source>The server stopped the stream%1</source>
        <translation>Der Server hat den Stream beendet%1</translation>
    </message>
    <message>
        <source>The server closed the connection right after publishing. This usually means the stream key is wrong.</source>
        <translation>Der Server hat die Verbindung gleich nach dem Veröffentlichen geschlossen. Meist ist dann der Streamschlüssel falsch.</translation>
    </message>
    <message>
        <source>No stream key is set.</source>
        <translation>Es ist kein Streamschlüssel eingetragen.</translation>
    </message>
    <message>
        <source>live titles do not go over RTMP; they appear on the video</source>
        <translation>Live-Titel werden per RTMP nicht gesendet; sie erscheinen im Video</translation>
    </message>
    <message>
        <source>Connection dropped during the RTMP handshake.</source>
        <translation>Die Verbindung brach während des RTMP-Handshakes ab.</translation>
    </message>
    <message>
        <source>The server did not speak RTMP version 3.</source>
        <translation>Der Server sprach nicht RTMP Version 3.</translation>
    </message>
    <message>
        <source>The server closed the connection during the RTMP handshake. Check the server address and port.</source>
        <translation>Der Server hat die Verbindung während des RTMP-Handshakes geschlossen. Prüfen Sie Serveradresse und Port.</translation>
    </message>
    <message>
        <source>No RTMP handshake from the server. Check the server address and port.</source>
        <translation>Kein RTMP-Handshake vom Server. Prüfen Sie Serveradresse und Port.</translation>
    </message>
    <message>
        <source>Connection dropped while logging in to %1.</source>
        <translation>Die Verbindung brach bei der Anmeldung bei %1 ab.</translation>
    </message>
    <message>
        <source>The server did not answer the RTMP login correctly.</source>
        <translation>Der Server hat auf die RTMP-Anmeldung nicht richtig geantwortet.</translation>
    </message>
    <message>
        <source>%1 refused the connection (%2).</source>
        <translation>%1 hat die Verbindung abgelehnt (%2).</translation>
    </message>
    <message>
        <source>%1 refused the connection.</source>
        <translation>%1 hat die Verbindung abgelehnt.</translation>
    </message>
    <message>
        <source>Unexpected answer from %1 to the login.</source>
        <translation>Unerwartete Antwort von %1 auf die Anmeldung.</translation>
    </message>
    <message>
        <source>Connection dropped while releasing the stream.</source>
        <translation>Die Verbindung brach beim Freigeben des Streams ab.</translation>
    </message>
    <message>
        <source>Connection dropped while publishing (FCPublish).</source>
        <translation>Die Verbindung brach beim Veröffentlichen ab (FCPublish).</translation>
    </message>
    <message>
        <source>Connection dropped while creating the stream.</source>
        <translation>Die Verbindung brach beim Anlegen des Streams ab.</translation>
    </message>
    <message>
        <source>Connection dropped while checking bandwidth.</source>
        <translation>Die Verbindung brach bei der Bandbreitenprüfung ab.</translation>
    </message>
    <message>
        <source>The server refused to create the stream.</source>
        <translation>Der Server hat das Anlegen des Streams abgelehnt.</translation>
    </message>
    <message>
        <source>The server did not answer createStream correctly.</source>
        <translation>Der Server hat auf createStream nicht richtig geantwortet.</translation>
    </message>
    <message>
        <source>Connection dropped while publishing to %1.</source>
        <translation>Die Verbindung brach beim Veröffentlichen bei %1 ab.</translation>
    </message>
    <message>
        <source>The server did not answer publish correctly.</source>
        <translation>Der Server hat auf publish nicht richtig geantwortet.</translation>
    </message>
    <message>
        <source>Mixcloud refused the stream. Check the stream key (and that you have Mixcloud Pro).</source>
        <translation>Mixcloud hat den Stream abgelehnt. Prüfen Sie den Streamschlüssel (und ob Sie Mixcloud Pro haben).</translation>
    </message>
    <message>
        <source>%1 refused the stream. Check the stream key.</source>
        <translation>%1 hat den Stream abgelehnt. Prüfen Sie den Streamschlüssel.</translation>
    </message>
    <message>
        <source>%1 refused the stream key. Check the key in the server settings.</source>
        <translation>%1 hat den Streamschlüssel abgelehnt. Prüfen Sie den Schlüssel in den Servereinstellungen.</translation>
    </message>
    <message>
        <source>Mixcloud refused the stream (no Mixcloud Pro, or another stream is already live?).</source>
        <translation>Mixcloud hat den Stream abgelehnt (kein Mixcloud Pro, oder ist schon ein anderer Stream live?).</translation>
    </message>
    <message>
        <source>%1 refused the stream (is another stream already live with this key?).</source>
        <translation>%1 hat den Stream abgelehnt (ist mit diesem Schlüssel schon ein anderer Stream live?).</translation>
    </message>
    <message>
        <source>%1 [%2]</source>
        <translation>%1 [%2]</translation>
    </message>
    <message>
        <source>The AAC encoder produced an invalid frame.</source>
        <translation>Der AAC-Encoder hat einen ungültigen Frame erzeugt.</translation>
    </message>
    <message>
        <source>The AAC stream has no frame boundaries.</source>
        <translation>Der AAC-Stream hat keine Frame-Grenzen.</translation>
    </message>
    <message>
        <source>The address is empty.</source>
        <translation>Die Adresse ist leer.</translation>
    </message>
    <message>
        <source>Unknown scheme &apos;%1&apos;; only http, https, rtmp and rtmps are supported.</source>
        <translation>Unbekanntes Schema „%1“; unterstützt werden nur http, https, rtmp und rtmps.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid port number.</source>
        <translation>„%1“ ist keine gültige Portnummer.</translation>
    </message>
    <message>
        <source>No server name in the address.</source>
        <translation>Die Adresse enthält keinen Servernamen.</translation>
    </message>
    <message>
        <source>The Shoutcast server rejected the password.</source>
        <translation>Der Shoutcast-Server hat das Passwort abgelehnt.</translation>
    </message>
    <message>
        <source>The server did not answer like a Shoutcast server (&quot;%1&quot;). Check the port and server type.</source>
        <translation>Der Server hat nicht wie ein Shoutcast-Server geantwortet („%1“). Prüfen Sie Port und Servertyp.</translation>
    </message>
    <message>
        <source>Port 65535 has no source port above it.</source>
        <translation>Über Port 65535 gibt es keinen Source-Port.</translation>
    </message>
    <message>
        <source>%1 (Shoutcast source port %2)</source>
        <translation>%1 (Shoutcast-Source-Port %2)</translation>
    </message>
    <message>
        <source>No response from the Shoutcast server to the login.</source>
        <translation>Keine Antwort des Shoutcast-Servers auf die Anmeldung.</translation>
    </message>
    <message>
        <source>Connection dropped while sending the stream headers.</source>
        <translation>Die Verbindung brach beim Senden der Stream-Kopfzeilen ab.</translation>
    </message>
    <message>
        <source>Connection to the Shoutcast server was lost.</source>
        <translation>Die Verbindung zum Shoutcast-Server ist verloren gegangen.</translation>
    </message>
    <message>
        <source>no connection to port %1 for the title update (%2)</source>
        <translation>keine Verbindung zu Port %1 für die Titelaktualisierung (%2)</translation>
    </message>
    <message>
        <source>the server answered HTTP %1 to the title update (admin.cgi on port %2)</source>
        <translation>der Server antwortete auf die Titelaktualisierung mit HTTP %1 (admin.cgi auf Port %2)</translation>
    </message>
    <message>
        <source>Retrying in %1 min</source>
        <translation>Neuer Versuch in %1 min</translation>
    </message>
    <message>
        <source>Retrying in %1 s</source>
        <translation>Neuer Versuch in %1 s</translation>
    </message>
    <message>
        <source>%1 (%2, encrypted)</source>
        <translation>%1 (%2, verschlüsselt)</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>The stream encoder could not start.</source>
        <translation>Der Stream-Encoder konnte nicht starten.</translation>
    </message>
    <message>
        <source>The stream encoder gave an error.</source>
        <translation>Der Stream-Encoder hat einen Fehler gemeldet.</translation>
    </message>
    <message>
        <source>Stream stopped.</source>
        <translation>Stream beendet.</translation>
    </message>
    <message>
        <source>Connecting to %1:%2 (Shoutcast source port)</source>
        <translation>Verbinde mit %1:%2 (Shoutcast-Source-Port)</translation>
    </message>
    <message>
        <source>Connecting to %1:%2 (Shoutcast 2)</source>
        <translation>Verbinde mit %1:%2 (Shoutcast 2)</translation>
    </message>
    <message>
        <source>Connecting to %1</source>
        <translation>Verbinde mit %1</translation>
    </message>
    <message>
        <source>Connecting to %1:%2%3</source>
        <translation>Verbinde mit %1:%2%3</translation>
    </message>
    <message>
        <source>Still no connection after %1 attempts.</source>
        <translation>Nach %1 Versuchen noch immer keine Verbindung.</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>Verbunden mit %1</translation>
    </message>
    <message>
        <source>Station logo not found: %1</source>
        <translation>Senderlogo nicht gefunden: %1</translation>
    </message>
    <message>
        <source>cover not found: %1</source>
        <translation>Cover nicht gefunden: %1</translation>
    </message>
    <message>
        <source>Station logo too large for Shoutcast 2 (more than 511 KB): %1</source>
        <translation>Senderlogo zu groß für Shoutcast 2 (mehr als 511 KB): %1</translation>
    </message>
    <message>
        <source>cover too large for Shoutcast 2 (more than 511 KB): %1</source>
        <translation>Cover zu groß für Shoutcast 2 (mehr als 511 KB): %1</translation>
    </message>
    <message>
        <source>Station logo is not a JPEG, PNG, GIF or BMP image: %1</source>
        <translation>Das Senderlogo ist kein JPEG-, PNG-, GIF- oder BMP-Bild: %1</translation>
    </message>
    <message>
        <source>cover is not a JPEG, PNG, GIF or BMP image: %1</source>
        <translation>das Cover ist kein JPEG-, PNG-, GIF- oder BMP-Bild: %1</translation>
    </message>
    <message>
        <source>Shoutcast 2: %1.</source>
        <translation>Shoutcast 2: %1.</translation>
    </message>
    <message>
        <source>Titles and covers go along with the stream.</source>
        <translation>Titel und Cover werden mit dem Stream gesendet.</translation>
    </message>
    <message>
        <source>Titles arrive at the server.</source>
        <translation>Titel kommen beim Server an.</translation>
    </message>
    <message>
        <source>Titles go along with the stream.</source>
        <translation>Titel werden mit dem Stream gesendet.</translation>
    </message>
    <message>
        <source>Title not accepted: %1.</source>
        <translation>Titel nicht angenommen: %1.</translation>
    </message>
    <message>
        <source>No Shoutcast 2 answer to %1 (%2). Is this a Shoutcast 2 server, on the right port? For a Shoutcast 1 server, choose Shoutcast 1 as the server type.</source>
        <translation>Keine Shoutcast-2-Antwort auf %1 (%2). Ist das ein Shoutcast-2-Server, auf dem richtigen Port? Für einen Shoutcast-1-Server wählen Sie Shoutcast 1 als Servertyp.</translation>
    </message>
    <message>
        <source>No Shoutcast 2 answer to %1 (%2). Trying again. If this keeps happening, check that it is a Shoutcast 2 server on the right port.</source>
        <translation>Keine Shoutcast-2-Antwort auf %1 (%2). Neuer Versuch. Wenn das immer wieder geschieht, prüfen Sie, ob es ein Shoutcast-2-Server auf dem richtigen Port ist.</translation>
    </message>
    <message>
        <source>Shoutcast 2 sends titles with the stream</source>
        <translation>Shoutcast 2 sendet Titel mit dem Stream</translation>
    </message>
    <message>
        <source>no answer in time</source>
        <translation>keine rechtzeitige Antwort</translation>
    </message>
    <message>
        <source>the connection broke</source>
        <translation>die Verbindung ist abgebrochen</translation>
    </message>
    <message>
        <source>the server closed the connection</source>
        <translation>der Server hat die Verbindung geschlossen</translation>
    </message>
    <message>
        <source>an answer that is not Shoutcast 2: %1</source>
        <translation>eine Antwort, die nicht Shoutcast 2 ist: %1</translation>
    </message>
    <message>
        <source>a damaged Shoutcast 2 message</source>
        <translation>eine beschädigte Shoutcast-2-Nachricht</translation>
    </message>
    <message>
        <source>Connection dropped while sending %1.</source>
        <translation>Die Verbindung brach ab, während Quillonwave %1 sendete.</translation>
    </message>
    <message>
        <source>Unexpected answer from the server to %1.</source>
        <translation>Unerwartete Antwort des Servers auf %1.</translation>
    </message>
    <message>
        <source>the cipher request</source>
        <translation>die Schlüsselanfrage</translation>
    </message>
    <message>
        <source>The server refused the Shoutcast 2 login (%1).</source>
        <translation>Der Server hat die Shoutcast-2-Anmeldung abgelehnt (%1).</translation>
    </message>
    <message>
        <source>the login</source>
        <translation>die Anmeldung</translation>
    </message>
    <message>
        <source>The server does not know stream ID %1.</source>
        <translation>Der Server kennt die Stream-ID %1 nicht.</translation>
    </message>
    <message>
        <source>The server refused the login (%1).</source>
        <translation>Der Server hat die Anmeldung abgelehnt (%1).</translation>
    </message>
    <message>
        <source>the stream type</source>
        <translation>den Streamtyp</translation>
    </message>
    <message>
        <source>the bitrate</source>
        <translation>die Bitrate</translation>
    </message>
    <message>
        <source>the buffer size</source>
        <translation>die Puffergröße</translation>
    </message>
    <message>
        <source>the message size</source>
        <translation>die Nachrichtengröße</translation>
    </message>
    <message>
        <source>the station name</source>
        <translation>den Sendernamen</translation>
    </message>
    <message>
        <source>the genre</source>
        <translation>das Genre</translation>
    </message>
    <message>
        <source>the homepage</source>
        <translation>die Homepage</translation>
    </message>
    <message>
        <source>the public flag</source>
        <translation>die Angabe „öffentlich“</translation>
    </message>
    <message>
        <source>The server refused %1 (%2).</source>
        <translation>Der Server hat %1 abgelehnt (%2).</translation>
    </message>
    <message>
        <source>the start of the stream</source>
        <translation>den Start des Streams</translation>
    </message>
    <message>
        <source>Another source is already streaming to this stream ID.</source>
        <translation>Eine andere Quelle sendet schon an diese Stream-ID.</translation>
    </message>
    <message>
        <source>The server did not start the stream (%1).</source>
        <translation>Der Server hat den Stream nicht gestartet (%1).</translation>
    </message>
    <message>
        <source>The %1 encoder needs a sample rate; none was given.</source>
        <translation>Der %1-Encoder braucht eine Abtastrate; es wurde keine angegeben.</translation>
    </message>
    <message>
        <source>The %1 encoder takes 1 or 2 channels, not %2.</source>
        <translation>Der %1-Encoder nimmt 1 oder 2 Kanäle, nicht %2.</translation>
    </message>
    <message>
        <source>The %1 encoder refused %2 Hz, %3 channels, %4 kbit/s: %5</source>
        <translation>Der %1-Encoder hat %2 Hz, %3 Kanäle, %4 kbit/s abgelehnt: %5</translation>
    </message>
    <message>
        <source>Opus cannot encode at %1 Hz; it takes 8000, 12000, 16000, 24000 or 48000 Hz.</source>
        <translation>Opus kann nicht mit %1 Hz kodieren; es nimmt 8000, 12000, 16000, 24000 oder 48000 Hz.</translation>
    </message>
    <message>
        <source>The recording encoder could not start: %1</source>
        <translation>Der Aufnahme-Encoder konnte nicht starten: %1</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid IPv6 address.</source>
        <translation>„%1“ ist keine gültige IPv6-Adresse.</translation>
    </message>
    <message>
        <source>The stream encoder could not start: %1</source>
        <translation>Der Stream-Encoder konnte nicht starten: %1</translation>
    </message>
    <message>
        <source>The stream encoder could not restart: %1</source>
        <translation>Der Stream-Encoder konnte nicht neu starten: %1</translation>
    </message>
    <message>
        <source>Enter the server address (rtmp:// or rtmps://).</source>
        <translation>Geben Sie die Serveradresse ein (rtmp:// oder rtmps://).</translation>
    </message>
    <message>
        <source>The server address must start with rtmp:// or rtmps://.</source>
        <translation>Die Serveradresse muss mit rtmp:// oder rtmps:// beginnen.</translation>
    </message>
    <message>
        <source>Do not put a user name or password in the address.</source>
        <translation>Schreiben Sie keinen Benutzernamen und kein Passwort in die Adresse.</translation>
    </message>
    <message>
        <source>Enter the server address.</source>
        <translation>Geben Sie die Serveradresse ein.</translation>
    </message>
    <message>
        <source>Do not put a user name or password in the address; there are separate fields for them.</source>
        <translation>Schreiben Sie keinen Benutzernamen und kein Passwort in die Adresse; dafür gibt es eigene Felder.</translation>
    </message>
    <message>
        <source>Choose a video bitrate between %1 and %2 kbit/s (Settings &gt; Video).</source>
        <translation>Wählen Sie eine Video-Bitrate zwischen %1 und %2 kbit/s (Einstellungen &gt; Video).</translation>
    </message>
    <message>
        <source>Choose a video bitrate between %1 and %2 kbit/s.</source>
        <translation>Wählen Sie eine Video-Bitrate zwischen %1 und %2 kbit/s.</translation>
    </message>
    <message>
        <source>Choose an image for the video, or use the now playing card (Settings &gt; Video).</source>
        <translation>Wählen Sie ein Bild für das Video, oder verwenden Sie die Jetzt-läuft-Karte (Einstellungen &gt; Video).</translation>
    </message>
    <message>
        <source>Choose an image for the video, or use the now playing card.</source>
        <translation>Wählen Sie ein Bild für das Video, oder verwenden Sie die Jetzt-läuft-Karte.</translation>
    </message>
    <message>
        <source>Unknown format.</source>
        <translation>Unbekanntes Format.</translation>
    </message>
    <message>
        <source>Add a mount point to the address, for example http://server:8000/live.mp3. Without one, listeners get the Icecast status page instead of the stream.</source>
        <translation>Ergänzen Sie die Adresse um einen Mountpoint, zum Beispiel http://server:8000/live.mp3. Ohne ihn bekommen Hörer die Icecast-Statusseite statt des Streams.</translation>
    </message>
    <message>
        <source>Unknown server type.</source>
        <translation>Unbekannter Servertyp.</translation>
    </message>
    <message>
        <source>A Shoutcast 1 server only carries MP3. Choose mp3 as the format, or pick Shoutcast 2 if your host has that.</source>
        <translation>Ein Shoutcast-1-Server überträgt nur MP3. Wählen Sie mp3 als Format, oder nehmen Sie Shoutcast 2, wenn Ihr Anbieter das hat.</translation>
    </message>
    <message>
        <source>AAC on a Shoutcast 2 server often does not work: the Shoutcast directory cannot list it and DNAS 2.6 has a bug with it. MP3 is the safe choice.</source>
        <translation>AAC auf einem Shoutcast-2-Server funktioniert oft nicht: Das Shoutcast-Verzeichnis kann es nicht listen, und DNAS 2.6 hat damit einen Fehler. MP3 ist die sichere Wahl.</translation>
    </message>
    <message>
        <source>A Shoutcast 2 server accepts this format, but not every player can handle it. MP3 plays everywhere; for a low bitrate an Icecast server is the safer choice.</source>
        <translation>Ein Shoutcast-2-Server nimmt dieses Format an, aber nicht jeder Player kann es abspielen. MP3 läuft überall; für eine niedrige Bitrate ist ein Icecast-Server die sicherere Wahl.</translation>
    </message>
    <message>
        <source>The Shoutcast stream ID must be between 1 and 999.</source>
        <translation>Die Shoutcast-Stream-ID muss zwischen 1 und 999 liegen.</translation>
    </message>
    <message>
        <source>%1 uses AAC. Choose aac as the format.</source>
        <translation>%1 verwendet AAC. Wählen Sie aac als Format.</translation>
    </message>
    <message>
        <source>Choose one of the AAC bitrates for mono: %1 kbit/s.</source>
        <translation>Wählen Sie eine der AAC-Bitraten für Mono: %1 kbit/s.</translation>
    </message>
    <message>
        <source>Choose one of the AAC bitrates for stereo: %1 kbit/s.</source>
        <translation>Wählen Sie eine der AAC-Bitraten für Stereo: %1 kbit/s.</translation>
    </message>
    <message>
        <source>Choose a bitrate between 8 and 320 kbit/s.</source>
        <translation>Wählen Sie eine Bitrate zwischen 8 und 320 kbit/s.</translation>
    </message>
    <message>
        <source>FLAC is too heavy for most listeners and many servers will not relay it. Use it for recordings instead.</source>
        <translation>FLAC ist für die meisten Hörer zu schwer, und viele Server leiten es nicht weiter. Verwenden Sie es stattdessen für Aufnahmen.</translation>
    </message>
    <message>
        <source>Choose a folder for recordings.</source>
        <translation>Wählen Sie einen Ordner für Aufnahmen.</translation>
    </message>
    <message>
        <source>Enter a file name pattern.</source>
        <translation>Geben Sie ein Dateinamenmuster ein.</translation>
    </message>
    <message>
        <source>Unknown recording format.</source>
        <translation>Unbekanntes Aufnahmeformat.</translation>
    </message>
    <message>
        <source>The split interval cannot be negative.</source>
        <translation>Der Teilungsabstand darf nicht negativ sein.</translation>
    </message>
    <message>
        <source>Cannot create a network socket.</source>
        <translation>Es kann kein Netzwerk-Socket angelegt werden.</translation>
    </message>
    <message>
        <source>This computer has reserved port %1 for its own use; choose another port (9002 is usually free).</source>
        <translation>Dieser Computer hat Port %1 für sich reserviert; wählen Sie einen anderen Port (9002 ist meist frei).</translation>
    </message>
    <message>
        <source>Port %1 is already in use (is Rocket Broadcaster or another program listening there?).</source>
        <translation>Port %1 ist schon belegt (lauscht dort Rocket Broadcaster oder ein anderes Programm?).</translation>
    </message>
    <message>
        <source>Cannot start the title listener.</source>
        <translation>Der Titelempfang kann nicht gestartet werden.</translation>
    </message>
    <message>
        <source>station ID, partner ID or partner key is missing</source>
        <translation>Sender-ID, Partner-ID oder Partnerschlüssel fehlt</translation>
    </message>
    <message>
        <source>no connection to TuneIn (%1)</source>
        <translation>keine Verbindung zu TuneIn (%1)</translation>
    </message>
    <message>
        <source>the connection to TuneIn dropped</source>
        <translation>die Verbindung zu TuneIn brach ab</translation>
    </message>
    <message>
        <source>no answer from TuneIn</source>
        <translation>keine Antwort von TuneIn</translation>
    </message>
    <message>
        <source>TuneIn refused the partner ID or key</source>
        <translation>TuneIn hat die Partner-ID oder den Schlüssel abgelehnt</translation>
    </message>
    <message>
        <source>TuneIn answered HTTP %1</source>
        <translation>TuneIn antwortete mit HTTP %1</translation>
    </message>
    <message>
        <source>Quillonwave cannot connect to this type of server.</source>
        <translation>Quillonwave kann sich mit dieser Art von Server nicht verbinden.</translation>
    </message>
    <message>
        <source>the answer is larger than %1 bytes</source>
        <translation>die Antwort ist größer als %1 Bytes</translation>
    </message>
    <message>
        <source>no complete answer within %1 ms</source>
        <translation>keine vollständige Antwort innerhalb von %1 ms</translation>
    </message>
    <message>
        <source>The connection was given up.</source>
        <translation>Die Verbindung wurde aufgegeben.</translation>
    </message>
    <message>
        <source>The server used more than %1 RTMP chunk streams.</source>
        <translation>Der Server hat mehr als %1 RTMP-Chunk-Streams verwendet.</translation>
    </message>
    <message>
        <source>The server announced an RTMP message of %1 bytes; at most %2 are expected.</source>
        <translation>Der Server hat eine RTMP-Nachricht mit %1 Bytes angekündigt; erwartet werden höchstens %2.</translation>
    </message>
    <message>
        <source>The server began more than %1 RTMP messages at once.</source>
        <translation>Der Server hat mehr als %1 RTMP-Nachrichten gleichzeitig begonnen.</translation>
    </message>
    <message>
        <source>The server&apos;s unfinished RTMP messages came to more than %1 bytes.</source>
        <translation>Die unvollständigen RTMP-Nachrichten des Servers umfassten mehr als %1 Bytes.</translation>
    </message>
    <message>
        <source>The server sent more than %1 messages without finishing the RTMP login.</source>
        <translation>Der Server hat mehr als %1 Nachrichten gesendet, ohne die RTMP-Anmeldung abzuschließen.</translation>
    </message>
    <message>
        <source>The server answered createStream with an unusable stream id.</source>
        <translation>Der Server hat auf createStream mit einer unbrauchbaren Stream-ID geantwortet.</translation>
    </message>
    <message>
        <source>The server sent more than %1 header lines after accepting the login. Is this a Shoutcast server?</source>
        <translation>Der Server hat nach der angenommenen Anmeldung mehr als %1 Kopfzeilen gesendet. Ist das ein Shoutcast-Server?</translation>
    </message>
    <message>
        <source>The header lines after the login did not end.</source>
        <translation>Die Kopfzeilen nach der Anmeldung endeten nicht.</translation>
    </message>
    <message>
        <source>The stream could not start: the system refused a thread for it (%1).</source>
        <translation>Der Stream konnte nicht starten: Das System hat ihm keinen Thread gegeben (%1).</translation>
    </message>
    <message>
        <source>The server did not complete the login within %1 (%2)</source>
        <translation>Der Server hat die Anmeldung nicht innerhalb von %1 abgeschlossen (%2)</translation>
    </message>
    <message>
        <source>The recording fell behind the disk: %1 of sound is missing from it.</source>
        <translation>Der Datenträger war zu langsam: Der Aufnahme fehlen %1 Ton.</translation>
    </message>
    <message>
        <source>the folder %1 could not be made: %2</source>
        <translation>der Ordner %1 konnte nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>%1 is not a folder of this user&apos;s own</source>
        <translation>%1 ist kein Ordner, der diesem Benutzer gehört</translation>
    </message>
    <message>
        <source>%1 is a link, and links are not followed</source>
        <translation>%1 ist eine Verknüpfung, und Verknüpfungen folgt Quillonwave nicht</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>AAC needs the library %1, which could not be loaded: %2</source>
        <translation>AAC braucht die Bibliothek %1, die nicht geladen werden konnte: %2</translation>
    </message>
    <message>
        <source>Saved passwords not read: %1 is a link, and links are not followed. Put the file itself in its place, or delete the link and enter the passwords again in Settings.</source>
        <translation>Gespeicherte Passwörter nicht gelesen: %1 ist eine Verknüpfung, und Verknüpfungen wird nicht gefolgt. Legen Sie die Datei selbst an diese Stelle, oder löschen Sie die Verknüpfung und geben Sie die Passwörter unter Einstellungen neu ein.</translation>
    </message>
    <message>
        <source>Saved passwords not read: %1 is not a regular file. Delete it and enter the passwords again in Settings.</source>
        <translation>Gespeicherte Passwörter nicht gelesen: %1 ist keine gewöhnliche Datei. Löschen Sie sie und geben Sie die Passwörter unter Einstellungen neu ein.</translation>
    </message>
    <message>
        <source>Saved passwords not read: %1 is damaged. Move it away and enter the passwords again in Settings.</source>
        <translation>Gespeicherte Passwörter nicht gelesen: %1 ist beschädigt. Verschieben Sie sie und geben Sie die Passwörter unter Einstellungen neu ein.</translation>
    </message>
    <message>
        <source>Saved passwords not read: %1 (%2). Make the file readable for your user, or move it away and enter the passwords again in Settings.</source>
        <translation>Gespeicherte Passwörter nicht gelesen: %1 (%2). Machen Sie die Datei für Ihren Benutzer lesbar, oder verschieben Sie sie und geben Sie die Passwörter unter Einstellungen neu ein.</translation>
    </message>
    <message>
        <source>RTMP server</source>
        <translation>RTMP-Server</translation>
    </message>
    <message>
        <source>no file</source>
        <translation>keine Datei</translation>
    </message>
    <message>
        <source>not an image format this computer can read</source>
        <translation>kein Bildformat, das dieser Computer lesen kann</translation>
    </message>
    <message>
        <source>the image is %1 x %2 pixels, too large</source>
        <translation>das Bild ist %1 x %2 Pixel groß, zu groß</translation>
    </message>
    <message>
        <source>the image is damaged</source>
        <translation>das Bild ist beschädigt</translation>
    </message>
    <message>
        <source>file not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>access denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>System error %1</source>
        <translation>Systemfehler %1</translation>
    </message>
    <message>
        <source>a folder, not a picture</source>
        <translation>ein Ordner, kein Bild</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>the request was cancelled</source>
        <translation>die Anfrage wurde abgebrochen</translation>
    </message>
    <message>
        <source>The server stopped taking audio: the connection was given up, and the audio still queued was not sent.</source>
        <translation>Der Server nahm keinen Ton mehr an: Die Verbindung wurde aufgegeben, und der noch wartende Ton wurde nicht mehr gesendet.</translation>
    </message>
    <message>
        <source>the name %1 was not found (%2)</source>
        <translation>der Name %1 wurde nicht gefunden (%2)</translation>
    </message>
    <message>
        <source>the certificate of %1 is not accepted (%2)</source>
        <translation>das Zertifikat von %1 wird nicht akzeptiert (%2)</translation>
    </message>
    <message>
        <source>the secure connection to %1 failed (%2)</source>
        <translation>die sichere Verbindung zu %1 ist fehlgeschlagen (%2)</translation>
    </message>
    <message>
        <source>%1 did not answer in time (%2)</source>
        <translation>%1 hat nicht rechtzeitig geantwortet (%2)</translation>
    </message>
    <message>
        <source>the file is larger than %1 MB</source>
        <translation>die Datei ist größer als %1 MB</translation>
    </message>
    <message>
        <source>the name of the proxy was not found (%1)</source>
        <translation>der Name des Proxys wurde nicht gefunden (%1)</translation>
    </message>
    <message>
        <source>could not connect to %1 (%2)</source>
        <translation>die Verbindung zu %1 kam nicht zustande (%2)</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>%1 B</source>
        <translation>%1 B</translation>
    </message>
</context>
<context>
    <name>SettingsImport</name>
    <message>
        <source>Server &quot;%1&quot; is listed but has no settings; skipped.</source>
        <translation>Server „%1“ ist aufgeführt, hat aber keine Einstellungen; übersprungen.</translation>
    </message>
    <message>
        <source>Server &quot;%1&quot; uses a server type Quillonwave does not support; skipped.</source>
        <translation>Server „%1“ verwendet einen Servertyp, den Quillonwave nicht unterstützt; übersprungen.</translation>
    </message>
    <message>
        <source>%1: butt uses TLS/SSL for this Shoutcast server; Quillonwave only encrypts Icecast connections. It may not connect.</source>
        <translation>%1: butt verwendet für diesen Shoutcast-Server TLS/SSL; Quillonwave verschlüsselt nur Icecast-Verbindungen. Die Verbindung klappt vielleicht nicht.</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>Recording: the file name uses date codes Quillonwave does not know; check it in Settings &gt; Recording.</source>
        <translation>Aufnahme: Der Dateiname verwendet Datumscodes, die Quillonwave nicht kennt; prüfen Sie ihn unter Einstellungen &gt; Aufnahme.</translation>
    </message>
    <message>
        <source>butt&apos;s compressor becomes the AGC, with a limiter added for safety.</source>
        <translation>Der Kompressor von butt wird zur AGC, zur Sicherheit mit einem Limiter.</translation>
    </message>
    <message>
        <source>Titles: butt read the last line of the file; Quillonwave reads the first (or uses a format in Settings &gt; Titles).</source>
        <translation>Titel: butt las die letzte Zeile der Datei; Quillonwave liest die erste (oder nutzt ein Format unter Einstellungen &gt; Titel).</translation>
    </message>
    <message>
        <source>Titles from a web address are not supported yet; not imported.</source>
        <translation>Titel von einer Webadresse werden noch nicht unterstützt; nicht übernommen.</translation>
    </message>
    <message>
        <source>This is not a butt settings file.</source>
        <translation>Das ist keine Einstellungsdatei von butt.</translation>
    </message>
    <message>
        <source>No servers found in this butt file.</source>
        <translation>In dieser butt-Datei wurden keine Server gefunden.</translation>
    </message>
    <message>
        <source>This is not an Edcast, Oddcast or AltaCast encoder file (*.cfg).</source>
        <translation>Das ist keine Encoder-Datei von Edcast, Oddcast oder AltaCast (*.cfg).</translation>
    </message>
    <message>
        <source>%1: Icecast 1 is taken over as Icecast 2.</source>
        <translation>%1: Icecast 1 wird als Icecast 2 übernommen.</translation>
    </message>
    <message>
        <source>%1: AAC is not available in Quillonwave; MP3 is used instead.</source>
        <translation>%1: AAC ist in Quillonwave nicht verfügbar; stattdessen wird MP3 verwendet.</translation>
    </message>
    <message>
        <source>%1: FLAC is too heavy for streaming; MP3 is used instead.</source>
        <translation>%1: FLAC ist zum Streamen zu schwer; stattdessen wird MP3 verwendet.</translation>
    </message>
    <message>
        <source>%1: WAV recordings become FLAC (same quality, smaller files).</source>
        <translation>%1: WAV-Aufnahmen werden zu FLAC (gleiche Qualität, kleinere Dateien).</translation>
    </message>
    <message>
        <source>%1: unknown format &quot;%2&quot;; MP3 is used instead.</source>
        <translation>%1: unbekanntes Format „%2“; stattdessen wird MP3 verwendet.</translation>
    </message>
    <message>
        <source>%1: a Shoutcast 1 server only carries MP3; switched to MP3.</source>
        <translation>%1: Ein Shoutcast-1-Server überträgt nur MP3; auf MP3 umgestellt.</translation>
    </message>
    <message>
        <source>the file ends early</source>
        <translation>die Datei endet vorzeitig</translation>
    </message>
    <message>
        <source>This is not a Mixxx broadcast profile (*.bcp.xml).</source>
        <translation>Das ist kein Mixxx-Sendeprofil (*.bcp.xml).</translation>
    </message>
    <message>
        <source>%1: Mixxx keeps the password in the system keyring; fill it in under Servers.</source>
        <translation>%1: Mixxx bewahrt das Passwort im Schlüsselbund des Systems auf; tragen Sie es unter Server ein.</translation>
    </message>
    <message>
        <source>The profile is damaged (%1); only the settings before that point were read.</source>
        <translation>Das Profil ist beschädigt (%1); nur die Einstellungen vor dieser Stelle wurden gelesen.</translation>
    </message>
    <message>
        <source>This is not an OBS Studio service.json file.</source>
        <translation>Das ist keine service.json-Datei von OBS Studio.</translation>
    </message>
    <message>
        <source>OBS streams with &quot;%1&quot; here; Quillonwave can only take over RTMP services.</source>
        <translation>OBS streamt hier mit „%1“; Quillonwave kann nur RTMP-Dienste übernehmen.</translation>
    </message>
    <message>
        <source>RTMP server</source>
        <translation>RTMP-Server</translation>
    </message>
    <message>
        <source>OBS uses the service &quot;%1&quot; without an RTMP address; enter it in Quillonwave as a server of type &quot;RTMP server&quot;.</source>
        <translation>OBS verwendet den Dienst „%1“ ohne RTMP-Adresse; tragen Sie ihn in Quillonwave als Server vom Typ „RTMP-Server“ ein.</translation>
    </message>
    <message>
        <source>%1: OBS has no stream key saved; fill it in under Servers.</source>
        <translation>%1: In OBS ist kein Streamschlüssel gespeichert; tragen Sie ihn unter Server ein.</translation>
    </message>
    <message>
        <source>%1: OBS logs in with a user name and password; Quillonwave only sends the stream key.</source>
        <translation>%1: OBS meldet sich mit Benutzername und Passwort an; Quillonwave sendet nur den Streamschlüssel.</translation>
    </message>
    <message>
        <source>Video: Quillonwave sends its own video (Settings &gt; Video), not your OBS scenes.</source>
        <translation>Video: Quillonwave sendet sein eigenes Video (Einstellungen &gt; Video), nicht Ihre OBS-Szenen.</translation>
    </message>
    <message>
        <source>This is not a Rocket Broadcaster settings file.</source>
        <translation>Das ist keine Einstellungsdatei von Rocket Broadcaster.</translation>
    </message>
    <message>
        <source>Stream %1</source>
        <translation>Stream %1</translation>
    </message>
    <message>
        <source>&quot;%1&quot; uses a server type Quillonwave does not know; skipped.</source>
        <translation>„%1“ verwendet einen Servertyp, den Quillonwave nicht kennt; übersprungen.</translation>
    </message>
    <message>
        <source>Rocket&apos;s sound processing (&quot;%1&quot;) is not copied; Quillonwave uses its own AGC (Normal). Adjust it in Settings &gt; Sound.</source>
        <translation>Die Klangbearbeitung von Rocket („%1“) wird nicht übernommen; Quillonwave verwendet seine eigene AGC (Normal). Passen Sie sie unter Einstellungen &gt; Klang an.</translation>
    </message>
    <message>
        <source>No streams found in this Rocket Broadcaster file.</source>
        <translation>In dieser Rocket-Broadcaster-Datei wurden keine Streams gefunden.</translation>
    </message>
    <message>
        <source>Servers, recording, compressor and the title file.</source>
        <translation>Server, Aufnahme, Kompressor und die Titeldatei.</translation>
    </message>
    <message>
        <source>All streams from a .rbroadcast file.</source>
        <translation>Alle Streams aus einer .rbroadcast-Datei.</translation>
    </message>
    <message>
        <source>Rocket Broadcaster (*.rbroadcast);;All files (*)</source>
        <translation>Rocket Broadcaster (*.rbroadcast);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The stream service and stream key of a profile (Mixcloud, YouTube, Twitch or your own RTMP server). Each profile has its own service.json.</source>
        <translation>Streamdienst und Streamschlüssel eines Profils (Mixcloud, YouTube, Twitch oder Ihr eigener RTMP-Server). Jedes Profil hat seine eigene service.json.</translation>
    </message>
    <message>
        <source>OBS service (service.json);;All files (*)</source>
        <translation>OBS-Dienst (service.json);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>A broadcast profile: server, format, bitrate and station details.</source>
        <translation>Ein Sendeprofil: Server, Format, Bitrate und Senderangaben.</translation>
    </message>
    <message>
        <source>Mixxx broadcast profile (*.bcp.xml);;All files (*)</source>
        <translation>Mixxx-Sendeprofil (*.bcp.xml);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>One encoder: server, format, bitrate, station details and the recording folder. Each encoder has its own .cfg file next to the program.</source>
        <translation>Ein Encoder: Server, Format, Bitrate, Senderangaben und der Aufnahmeordner. Jeder Encoder hat seine eigene .cfg-Datei neben dem Programm.</translation>
    </message>
    <message>
        <source>Encoder settings (*.cfg);;All files (*)</source>
        <translation>Encoder-Einstellungen (*.cfg);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>%1 is a folder. Choose the settings file in it.</source>
        <translation>%1 ist ein Ordner. Wählen Sie die Einstellungsdatei darin.</translation>
    </message>
    <message>
        <source>%1 is not a file but a device, a pipe or a socket. Choose a settings file.</source>
        <translation>%1 ist keine Datei, sondern ein Gerät, eine Pipe oder ein Socket. Wählen Sie eine Einstellungsdatei.</translation>
    </message>
    <message>
        <source>%1 could not be opened: %2</source>
        <translation>%1 konnte nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>%1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Quillonwave does not recognise this file. It reads settings from butt, Rocket Broadcaster, OBS Studio, Mixxx, Edcast, Oddcast and AltaCast.</source>
        <translation>Quillonwave erkennt diese Datei nicht. Es liest Einstellungen von butt, Rocket Broadcaster, OBS Studio, Mixxx, Edcast, Oddcast und AltaCast.</translation>
    </message>
    <message>
        <source>Edcast, Oddcast or AltaCast</source>
        <translation>Edcast, Oddcast oder AltaCast</translation>
    </message>
    <message>
        <source>This file holds %1 servers; Quillonwave takes over at most %2 from one file.</source>
        <translation>Diese Datei enthält %1 Server; Quillonwave übernimmt aus einer Datei höchstens %2.</translation>
    </message>
    <message>
        <source>This file (%1) is too large to be a settings file; settings files are at most %2.</source>
        <translation>Diese Datei (%1) ist zu groß für eine Einstellungsdatei; Einstellungsdateien sind höchstens %2 groß.</translation>
    </message>
    <message>
        <source>butt settings (buttrc .buttrc *.txt);;All files (*)</source>
        <translation>butt-Einstellungen (buttrc .buttrc *.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>This file holds %1 entries, far more than a settings file has. Nothing was imported.</source>
        <translation>Diese Datei enthält %1 Einträge, viel mehr als eine Einstellungsdatei hat. Es wurde nichts importiert.</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Quillonwave is still running or still ending, and it does not answer.</source>
        <translation>Quillonwave läuft noch oder wird noch beendet und antwortet nicht.</translation>
    </message>
    <message>
        <source>Start Quillonwave again once it has ended.</source>
        <translation>Starten Sie Quillonwave erneut, sobald es beendet ist.</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>%1 answered HTTP %2</source>
        <translation>%1 antwortete mit HTTP %2</translation>
    </message>
    <message>
        <source>the answer of %1 contains no version</source>
        <translation>die Antwort von %1 enthält keine Version</translation>
    </message>
    <message>
        <source>the download address in the update information is not on %1</source>
        <translation>die Download-Adresse in der Update-Information liegt nicht auf %1</translation>
    </message>
    <message>
        <source>the update information has no checksum, so the download cannot be verified; get the new version from %1</source>
        <translation>die Update-Information hat keine Prüfsumme, daher kann der Download nicht geprüft werden; holen Sie die neue Version von %1</translation>
    </message>
    <message>
        <source>could not download the new version (%1)</source>
        <translation>die neue Version konnte nicht heruntergeladen werden (%1)</translation>
    </message>
    <message>
        <source>%1 answered HTTP %2 while downloading</source>
        <translation>%1 antwortete beim Herunterladen mit HTTP %2</translation>
    </message>
    <message>
        <source>could not save the download to %1</source>
        <translation>der Download konnte nicht unter %1 gespeichert werden</translation>
    </message>
    <message>
        <source>could not read the download back for the checksum</source>
        <translation>der Download konnte für die Prüfsumme nicht zurückgelesen werden</translation>
    </message>
    <message>
        <source>the download does not match the checksum in the update information; nothing was installed</source>
        <translation>der Download passt nicht zur Prüfsumme in der Update-Information; es wurde nichts installiert</translation>
    </message>
    <message>
        <source>could not put the download in place</source>
        <translation>der Download konnte nicht an seinen Platz gelegt werden</translation>
    </message>
</context>
<context>
    <name>kestrelux::gui::BitrateBox</name>
    <message>
        <source>speech, very low bandwidth</source>
        <translation>Sprache, sehr wenig Bandbreite</translation>
    </message>
    <message>
        <source>speech, mobile listeners</source>
        <translation>Sprache, Hörer unterwegs</translation>
    </message>
    <message>
        <source>standard for music</source>
        <translation>Standard für Musik</translation>
    </message>
    <message>
        <source>good quality</source>
        <translation>gute Qualität</translation>
    </message>
    <message>
        <source>highest quality</source>
        <translation>höchste Qualität</translation>
    </message>
    <message>
        <source> kbit/s</source>
        <translation> kbit/s</translation>
    </message>
    <message>
        <source>%1 kbit/s — %2</source>
        <translation>%1 kbit/s — %2</translation>
    </message>
    <message>
        <source>%1 kbit/s</source>
        <translation>%1 kbit/s</translation>
    </message>
    <message>
        <source>Custom...</source>
        <translation>Eigene...</translation>
    </message>
</context>
<context>
    <name>kestrelux::gui::GlobalHotkeys</name>
    <message>
        <source>Use a single key combination, not a sequence.</source>
        <translation>Verwenden Sie eine einzelne Tastenkombination, keine Folge.</translation>
    </message>
    <message>
        <source>%1 cannot be used as a global hotkey. Use a letter, digit or F-key.</source>
        <translation>%1 kann nicht als globales Tastenkürzel verwendet werden. Verwenden Sie einen Buchstaben, eine Ziffer oder eine F-Taste.</translation>
    </message>
    <message>
        <source>%1 cannot be used: global hotkeys need an X11 desktop session.</source>
        <translation>%1 kann nicht verwendet werden: Globale Tastenkürzel brauchen eine X11-Desktopsitzung.</translation>
    </message>
    <message>
        <source>%1 is already used by another program.</source>
        <translation>%1 wird schon von einem anderen Programm verwendet.</translation>
    </message>
</context>
<context>
    <name>kestrelux::gui::HistoryDialog</name>
    <message>
        <source>Nothing recorded yet.</source>
        <translation>Noch nichts aufgezeichnet.</translation>
    </message>
    <message>
        <source>Listener history</source>
        <translation>Hörerverlauf</translation>
    </message>
    <message>
        <source>Export CSV...</source>
        <translation>Als CSV exportieren...</translation>
    </message>
    <message>
        <source>Export listener history</source>
        <translation>Hörerverlauf exportieren</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
</context>
<context>
    <name>kestrelux::gui::MainWindow</name>
    <message>
        <source>Not saved</source>
        <translation>Nicht gespeichert</translation>
    </message>
    <message>
        <source>These secrets were not saved:
%1

Without them the servers cannot log in. Go back to the settings to try again?</source>
        <translation>Diese geheimen Angaben wurden nicht gespeichert:
%1

Ohne sie können sich die Server nicht anmelden. Zurück zu den Einstellungen, um es noch einmal zu versuchen?</translation>
    </message>
    <message>
        <source>Back to the settings</source>
        <translation>Zurück zu den Einstellungen</translation>
    </message>
    <message>
        <source>Save without them</source>
        <translation>Ohne sie speichern</translation>
    </message>
    <message>
        <source>Quillonwave %1 started.</source>
        <translation>Quillonwave %1 gestartet.</translation>
    </message>
    <message>
        <source>Settings file: %1</source>
        <translation>Einstellungsdatei: %1</translation>
    </message>
    <message>
        <source>Unreadable settings kept as: %1</source>
        <translation>Unlesbare Einstellungen aufbewahrt als: %1</translation>
    </message>
    <message>
        <source>Debug log: %1</source>
        <translation>Debug-Protokoll: %1</translation>
    </message>
    <message>
        <source>Your Kestrelux settings were taken over.</source>
        <translation>Ihre Kestrelux-Einstellungen wurden übernommen.</translation>
    </message>
    <message>
        <source>No server yet. Click Connect to add your first one.</source>
        <translation>Noch kein Server. Klicken Sie auf Verbinden, um den ersten hinzuzufügen.</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>The settings could not be read:
%1

Quillonwave will start with default settings. The unreadable file is kept as:
%2</source>
        <translation>Die Einstellungen konnten nicht gelesen werden:
%1

Quillonwave startet mit den Standardeinstellungen. Die unlesbare Datei wird aufbewahrt als:
%2</translation>
    </message>
    <message>
        <source>The settings could not be read:
%1

Quillonwave will start with default settings and will not overwrite the existing settings file. Fix or remove that file and start Quillonwave again.</source>
        <translation>Die Einstellungen konnten nicht gelesen werden:
%1

Quillonwave startet mit den Standardeinstellungen und überschreibt die vorhandene Einstellungsdatei nicht. Reparieren oder entfernen Sie diese Datei und starten Sie Quillonwave erneut.</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Start streaming to all checked servers. Click again to stop.</source>
        <translation>Startet das Streamen zu allen angehakten Servern. Erneut klicken zum Beenden.</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnehmen</translation>
    </message>
    <message>
        <source>Record to disk, separate from streaming. Click again to stop.</source>
        <translation>Nimmt auf die Festplatte auf, unabhängig vom Streamen. Erneut klicken zum Beenden.</translation>
    </message>
    <message>
        <source>Input level, before processing. Aim for peaks around -6 dB.</source>
        <translation>Eingangspegel vor der Bearbeitung. Spitzen um -6 dB sind gut.</translation>
    </message>
    <message>
        <source>Servers</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Sent</source>
        <translation>Gesendet</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>AGC</source>
        <translation>AGC</translation>
    </message>
    <message>
        <source>Checked servers go on air when you click Connect</source>
        <translation>Angehakte Server gehen auf Sendung, wenn Sie auf Verbinden klicken</translation>
    </message>
    <message>
        <source>AGC (sound processing) for this server, on or off. Works live, also while on air. Set it up in Settings &gt; Sound.</source>
        <translation>AGC (Klangbearbeitung) für diesen Server, an oder aus. Wirkt sofort, auch auf Sendung. Einrichten unter Einstellungen &gt; Klang.</translation>
    </message>
    <message>
        <source>Cover</source>
        <translation>Cover</translation>
    </message>
    <message>
        <source>Now playing: Artist - Title, then press Enter</source>
        <translation>Jetzt läuft: Interpret - Titel, dann Enter</translation>
    </message>
    <message>
        <source>Current title</source>
        <translation>Aktueller Titel</translation>
    </message>
    <message>
        <source>Shown in your listeners&apos; players. Can also come from a file or a media player: Settings &gt; Titles.</source>
        <translation>Wird in den Playern Ihrer Hörer angezeigt. Kann auch aus einer Datei oder einem Mediaplayer kommen: Einstellungen &gt; Titel.</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Now playing</source>
        <translation>Jetzt läuft</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Drag to make the server list or the log taller</source>
        <translation>Ziehen, um die Serverliste oder das Protokoll höher zu machen</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>v%1</source>
        <translation>v%1</translation>
    </message>
    <message>
        <source>Quillonwave version</source>
        <translation>Quillonwave-Version</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Settings...</source>
        <translation>&amp;Einstellungen...</translation>
    </message>
    <message>
        <source>&amp;Import...</source>
        <translation>&amp;Importieren...</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About Quillonwave</source>
        <translation>Ü&amp;ber Quillonwave</translation>
    </message>
    <message>
        <source>Check for &amp;updates...</source>
        <translation>Nach &amp;Updates suchen...</translation>
    </message>
    <message>
        <source>Asks %1 which version of Quillonwave is the newest.</source>
        <translation>Fragt %1, welche Version von Quillonwave die neueste ist.</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Hotkey for %1 not available: %2</source>
        <translation>Tastenkürzel für %1 nicht verfügbar: %2</translation>
    </message>
    <message>
        <source>Default AGC</source>
        <translation>Standard-AGC</translation>
    </message>
    <message>
        <source>Own AGC for this server</source>
        <translation>Eigene AGC für diesen Server</translation>
    </message>
    <message>
        <source>No server yet: click Connect or Settings to add one</source>
        <translation>Noch kein Server: über Verbinden oder Einstellungen hinzufügen</translation>
    </message>
    <message>
        <source> — streaming</source>
        <translation> — Streaming</translation>
    </message>
    <message>
        <source> — record</source>
        <translation> — Aufnahme</translation>
    </message>
    <message>
        <source>Settings not saved: the existing settings file could not be read.</source>
        <translation>Einstellungen nicht gespeichert: Die vorhandene Einstellungsdatei konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Settings not saved: %1</source>
        <translation>Einstellungen nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>The selected audio device is not available; using the default (system) sound instead. Check Settings &gt; Sound.</source>
        <translation>Das gewählte Audiogerät ist nicht verfügbar; stattdessen wird der Standardklang des Systems verwendet. Prüfen Sie Einstellungen &gt; Klang.</translation>
    </message>
    <message>
        <source>The audio device could not be opened.</source>
        <translation>Das Audiogerät konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>No server yet. Add one in the window that opens now.</source>
        <translation>Noch kein Server. Fügen Sie im Fenster, das sich jetzt öffnet, einen hinzu.</translation>
    </message>
    <message>
        <source>Cannot connect: no server is checked. Tick one in the list.</source>
        <translation>Verbinden nicht möglich: Kein Server ist angehakt. Haken Sie einen in der Liste an.</translation>
    </message>
    <message>
        <source>Cannot record: %1</source>
        <translation>Aufnehmen nicht möglich: %1</translation>
    </message>
    <message>
        <source>Recording started in %1</source>
        <translation>Aufnahme gestartet in %1</translation>
    </message>
    <message>
        <source>[%1] AGC %2.</source>
        <translation>[%1] AGC %2.</translation>
    </message>
    <message>
        <source>on</source>
        <translation>an</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>Waiting for sound</source>
        <translation>Warte auf Ton</translation>
    </message>
    <message numerus="yes">
        <source>Connected automatically to %n server(s).</source>
        <translation>
            <numerusform>Automatisch mit %n Server verbunden.</numerusform>
            <numerusform>Automatisch mit %n Servern verbunden.</numerusform>
        </translation>
    </message>
    <message>
        <source>Hotkey: %1 %2</source>
        <translation>Tastenkürzel: %1 %2</translation>
    </message>
    <message>
        <source>Schedule: %1 starts recording.</source>
        <translation>Zeitplan: %1 startet die Aufnahme.</translation>
    </message>
    <message>
        <source>Schedule: block ended, recording stops.</source>
        <translation>Zeitplan: Block beendet, Aufnahme endet.</translation>
    </message>
    <message>
        <source>Schedule: %1 starts streaming.</source>
        <translation>Zeitplan: %1 startet das Streamen.</translation>
    </message>
    <message>
        <source>Schedule: block ended, streaming stops.</source>
        <translation>Zeitplan: Block beendet, Streamen endet.</translation>
    </message>
    <message>
        <source>Streaming or recording is in progress. Stop and exit?</source>
        <translation>Es wird gerade gestreamt oder aufgenommen. Stoppen und beenden?</translation>
    </message>
    <message>
        <source>[%1] %2</source>
        <translation>[%1] %2</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Verbinde...</translation>
    </message>
    <message>
        <source>Streaming</source>
        <translation>Sendet</translation>
    </message>
    <message>
        <source>Reconnecting...</source>
        <translation>Verbinde erneut...</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Streaming to %1 of %2 servers</source>
        <translation>Sendet an %1 von %2 Servern</translation>
    </message>
    <message>
        <source>Connected · %1</source>
        <translation>Verbunden · %1</translation>
    </message>
    <message>
        <source>Connected %1/%2 · %3</source>
        <translation>Verbunden %1/%2 · %3</translation>
    </message>
    <message numerus="yes">
        <source>%n listener(s)</source>
        <translation>
            <numerusform>%n Hörer</numerusform>
            <numerusform>%n Hörer</numerusform>
        </translation>
    </message>
    <message>
        <source>Recording · %1</source>
        <translation>Aufnahme · %1</translation>
    </message>
    <message>
        <source>[%1] Cannot connect: %2</source>
        <translation>[%1] Verbinden nicht möglich: %2</translation>
    </message>
    <message>
        <source>[%1] No stream key is saved. The connection will fail.</source>
        <translation>[%1] Es ist kein Streamschlüssel gespeichert. Die Verbindung wird fehlschlagen.</translation>
    </message>
    <message>
        <source>[%1] No password is saved. The server will probably refuse the connection.</source>
        <translation>[%1] Es ist kein Passwort gespeichert. Der Server wird die Verbindung wahrscheinlich ablehnen.</translation>
    </message>
    <message>
        <source>[%1] The stream could not start.</source>
        <translation>[%1] Der Stream konnte nicht starten.</translation>
    </message>
    <message>
        <source>No title sent yet</source>
        <translation>Noch kein Titel gesendet</translation>
    </message>
    <message>
        <source>Title: %1</source>
        <translation>Titel: %1</translation>
    </message>
    <message>
        <source>Artist: %1</source>
        <translation>Interpret: %1</translation>
    </message>
    <message>
        <source>Album: %1</source>
        <translation>Album: %1</translation>
    </message>
    <message>
        <source>No cover for this title</source>
        <translation>Kein Cover zu diesem Titel</translation>
    </message>
    <message>
        <source>Cover not shown: %1 (%2)</source>
        <translation>Cover nicht angezeigt: %1 (%2)</translation>
    </message>
    <message>
        <source>Cover not shown: %1
%2</source>
        <translation>Cover nicht angezeigt: %1
%2</translation>
    </message>
    <message>
        <source>Cover: %1</source>
        <translation>Cover: %1</translation>
    </message>
    <message>
        <source>TuneIn: now playing arrives.</source>
        <translation>TuneIn: Der aktuelle Titel kommt an.</translation>
    </message>
    <message>
        <source>TuneIn: %1.</source>
        <translation>TuneIn: %1.</translation>
    </message>
    <message>
        <source>Dead air: no sound for %1 seconds.</source>
        <translation>Sendeloch: seit %1 Sekunden kein Ton.</translation>
    </message>
    <message>
        <source>Peak: %1</source>
        <translation>Höchststand: %1</translation>
    </message>
    <message>
        <source>Listeners unknown: %1</source>
        <translation>Hörerzahl unbekannt: %1</translation>
    </message>
    <message>
        <source>[%1] Listeners unknown: %2</source>
        <translation>[%1] Hörerzahl unbekannt: %2</translation>
    </message>
    <message>
        <source>Recording to %1 — %2</source>
        <translation>Aufnahme in %1 — %2</translation>
    </message>
    <message>
        <source> · AGC %1%2 dB</source>
        <translation> · AGC %1%2 dB</translation>
    </message>
    <message>
        <source>%1 not sent: a server could not keep up.</source>
        <translation>%1 nicht gesendet: Ein Server kam nicht hinterher.</translation>
    </message>
    <message>
        <source>No sound for %1 seconds: disconnected. Quillonwave connects again when the sound is back (Settings &gt; Sound).</source>
        <translation>Seit %1 Sekunden kein Ton: Verbindung getrennt. Quillonwave verbindet sich wieder, sobald der Ton zurück ist (Einstellungen &gt; Klang).</translation>
    </message>
    <message>
        <source>The sound is back: connecting again.</source>
        <translation>Der Ton ist zurück: Verbinde erneut.</translation>
    </message>
    <message>
        <source>Could not write listeners.txt: %1</source>
        <translation>listeners.txt konnte nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>Waiting for titles on TCP port %1.</source>
        <translation>Warte auf Titel an TCP-Port %1.</translation>
    </message>
    <message>
        <source>Titles over TCP: %1</source>
        <translation>Titel über TCP: %1</translation>
    </message>
    <message>
        <source>Title: %1 (album: %2)</source>
        <translation>Titel: %1 (Album: %2)</translation>
    </message>
    <message>
        <source>Tracklist saved: %1</source>
        <translation>Titelliste gespeichert: %1</translation>
    </message>
    <message>
        <source>Tracklist:
%1</source>
        <translation>Titelliste:
%1</translation>
    </message>
    <message>
        <source>Video: image not shown: %1 (%2)</source>
        <translation>Video: Bild nicht angezeigt: %1 (%2)</translation>
    </message>
    <message>
        <source>Import settings</source>
        <translation>Einstellungen importieren</translation>
    </message>
    <message>
        <source>Which program do you want to take the settings from?</source>
        <translation>Aus welchem Programm möchten Sie die Einstellungen übernehmen?</translation>
    </message>
    <message>
        <source>Choose file...</source>
        <translation>Datei wählen...</translation>
    </message>
    <message>
        <source>Import from %1</source>
        <translation>Aus %1 importieren</translation>
    </message>
    <message numerus="yes">
        <source>Add %n server(s): %1</source>
        <translation>
            <numerusform>%n Server hinzufügen: %1</numerusform>
            <numerusform>%n Server hinzufügen: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>Already present, skipped: %1</source>
        <translation>Schon vorhanden, übersprungen: %1</translation>
    </message>
    <message>
        <source>Replace the recording settings (folder %1)</source>
        <translation>Die Aufnahmeeinstellungen ersetzen (Ordner %1)</translation>
    </message>
    <message>
        <source>Replace the default AGC with the imported compressor</source>
        <translation>Die Standard-AGC durch den importierten Kompressor ersetzen</translation>
    </message>
    <message>
        <source>Read titles from %1</source>
        <translation>Titel aus %1 lesen</translation>
    </message>
    <message>
        <source>Nothing new to import.</source>
        <translation>Nichts Neues zu importieren.</translation>
    </message>
    <message>
        <source>This will:

- %1</source>
        <translation>Der Import wird:

- %1</translation>
    </message>
    <message>
        <source>Good to know:

- %1</source>
        <translation>Gut zu wissen:

- %1</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>[%1] Password not saved: %2</source>
        <translation>[%1] Passwort nicht gespeichert: %2</translation>
    </message>
    <message>
        <source>[%1] Stream key not saved: %2</source>
        <translation>[%1] Streamschlüssel nicht gespeichert: %2</translation>
    </message>
    <message numerus="yes">
        <source>Imported from %1: %n server(s).</source>
        <translation>
            <numerusform>Aus %1 importiert: %n Server.</numerusform>
            <numerusform>Aus %1 importiert: %n Server.</numerusform>
        </translation>
    </message>
    <message>
        <source>Import: %1</source>
        <translation>Import: %1</translation>
    </message>
    <message>
        <source>Quillonwave stopped unexpectedly last time. Crash report: %1</source>
        <translation>Quillonwave wurde beim letzten Mal unerwartet beendet. Absturzbericht: %1</translation>
    </message>
    <message>
        <source>Quillonwave stopped unexpectedly the last time it ran. Sorry about that.</source>
        <translation>Quillonwave wurde beim letzten Lauf unerwartet beendet. Das tut uns leid.</translation>
    </message>
    <message>
        <source>A crash report was saved on this computer; nothing is sent by itself. If you send it to us through the contact page on %1, we can find out what went wrong.</source>
        <translation>Auf diesem Computer wurde ein Absturzbericht gespeichert; von selbst wird nichts gesendet. Wenn Sie ihn uns über die Kontaktseite auf %1 schicken, können wir herausfinden, was schiefgegangen ist.</translation>
    </message>
    <message>
        <source>Show crash report</source>
        <translation>Absturzbericht zeigen</translation>
    </message>
    <message>
        <source>What&apos;s new in Quillonwave %1:</source>
        <translation>Neu in Quillonwave %1:</translation>
    </message>
    <message>
        <source>What&apos;s new</source>
        <translation>Was ist neu</translation>
    </message>
    <message>
        <source>Debug log on: %1</source>
        <translation>Debug-Protokoll an: %1</translation>
    </message>
    <message>
        <source>Debug log off.</source>
        <translation>Debug-Protokoll aus.</translation>
    </message>
    <message>
        <source>Password for %1 not saved: %2</source>
        <translation>Passwort für %1 nicht gespeichert: %2</translation>
    </message>
    <message>
        <source>Stream key for %1 not saved: %2</source>
        <translation>Streamschlüssel für %1 nicht gespeichert: %2</translation>
    </message>
    <message>
        <source>TuneIn key not saved: %1</source>
        <translation>TuneIn-Schlüssel nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>Twitch secret not saved: %1</source>
        <translation>Twitch-Secret nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>YouTube key not saved: %1</source>
        <translation>YouTube-Schlüssel nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>Starts when you log in from now on.</source>
        <translation>Startet ab jetzt bei der Anmeldung.</translation>
    </message>
    <message>
        <source>No longer starts when you log in.</source>
        <translation>Startet nicht mehr bei der Anmeldung.</translation>
    </message>
    <message>
        <source>Changed server settings will take effect on the next connection.</source>
        <translation>Geänderte Servereinstellungen wirken ab der nächsten Verbindung.</translation>
    </message>
    <message>
        <source>Settings saved.</source>
        <translation>Einstellungen gespeichert.</translation>
    </message>
    <message>
        <source>Quillonwave %1 is available. Click &quot;New version&quot; at the bottom of the window, or use Help &gt; Check for updates.</source>
        <translation>Quillonwave %1 ist verfügbar. Klicken Sie unten im Fenster auf „Neue Version“ oder verwenden Sie Hilfe &gt; Nach Updates suchen.</translation>
    </message>
    <message>
        <source>Quillonwave %1 is available.</source>
        <translation>Quillonwave %1 ist verfügbar.</translation>
    </message>
    <message>
        <source>Quillonwave %1 is available. You have %2.</source>
        <translation>Quillonwave %1 ist verfügbar. Sie haben %2.</translation>
    </message>
    <message>
        <source>Check for updates</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>Download and install</source>
        <translation>Herunterladen und installieren</translation>
    </message>
    <message>
        <source>More information</source>
        <translation>Mehr erfahren</translation>
    </message>
    <message>
        <source>You have the newest version of Quillonwave (%1).</source>
        <translation>Sie haben die neueste Version von Quillonwave (%1).</translation>
    </message>
    <message>
        <source>Quillonwave could not check for updates: %1

Open the Quillonwave website instead?</source>
        <translation>Quillonwave konnte nicht nach Updates suchen: %1

Stattdessen die Website von Quillonwave öffnen?</translation>
    </message>
    <message>
        <source>New version: %1</source>
        <translation>Neue Version: %1</translation>
    </message>
    <message>
        <source>Quillonwave %1 is available. Click to download and install it.</source>
        <translation>Quillonwave %1 ist verfügbar. Klicken Sie, um es herunterzuladen und zu installieren.</translation>
    </message>
    <message>
        <source>Quillonwave is on air. Installing the new version closes Quillonwave, so your stream stops.

Install now?</source>
        <translation>Quillonwave ist auf Sendung. Zum Installieren der neuen Version wird Quillonwave geschlossen, Ihr Stream endet also.

Jetzt installieren?</translation>
    </message>
    <message>
        <source>Downloading Quillonwave %1…</source>
        <translation>Quillonwave %1 wird heruntergeladen…</translation>
    </message>
    <message>
        <source>The new language or number format is used after a restart. Restart Quillonwave now?</source>
        <translation>Die neue Sprache oder das neue Zahlenformat gilt nach einem Neustart. Quillonwave jetzt neu starten?</translation>
    </message>
    <message>
        <source>This stops streaming and recording.</source>
        <translation>Dabei enden Streaming und Aufnahme.</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Neu starten</translation>
    </message>
    <message>
        <source>The new language or number format is used from the next start.</source>
        <translation>Die neue Sprache oder das neue Zahlenformat gilt ab dem nächsten Start.</translation>
    </message>
    <message>
        <source>About Quillonwave</source>
        <translation>Über Quillonwave</translation>
    </message>
    <message>
        <source>&lt;b&gt;Quillonwave %1&lt;/b&gt;&lt;br&gt;&lt;br&gt;Stream encoder for internet radio.&lt;br&gt;&lt;br&gt;Website: %2&lt;br&gt;&lt;br&gt;See the &lt;a href=&quot;notice&quot;&gt;third-party notices&lt;/a&gt; for all components and their licenses, including the full text of the GNU LGPL and GPL. The &lt;a href=&quot;source&quot;&gt;source code of Qt and LAME&lt;/a&gt; is included with Quillonwave.</source>
        <translation>&lt;b&gt;Quillonwave %1&lt;/b&gt;&lt;br&gt;&lt;br&gt;Stream-Encoder für Internetradio.&lt;br&gt;&lt;br&gt;Website: %2&lt;br&gt;&lt;br&gt;Alle Komponenten und ihre Lizenzen, einschließlich des vollständigen Texts der GNU LGPL und GPL, finden Sie in den &lt;a href=&quot;notice&quot;&gt;Hinweisen zu Drittanbietern&lt;/a&gt;. Der &lt;a href=&quot;source&quot;&gt;Quellcode von Qt und LAME&lt;/a&gt; liegt Quillonwave bei.</translation>
    </message>
    <message>
        <source>%1 is part of the installed program and was not found next to quillonwave.</source>
        <translation>%1 gehört zum installierten Programm und wurde neben quillonwave nicht gefunden.</translation>
    </message>
    <message>
        <source>Settings not saved</source>
        <translation>Einstellungen nicht gespeichert</translation>
    </message>
    <message>
        <source>The settings could not be saved:
%1

Try again, or exit and lose the changes made since they were last saved?</source>
        <translation>Die Einstellungen konnten nicht gespeichert werden:
%1

Noch einmal versuchen, oder beenden und die Änderungen seit dem letzten Speichern verlieren?</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Noch einmal versuchen</translation>
    </message>
    <message>
        <source>Exit anyway</source>
        <translation>Trotzdem beenden</translation>
    </message>
    <message>
        <source>%1 received: Quillonwave stops and saves as on File &gt; Exit.</source>
        <translation>%1 empfangen: Quillonwave speichert und beendet sich wie bei Datei &gt; Beenden.</translation>
    </message>
    <message>
        <source>The desktop session ends: Quillonwave stops and saves as on File &gt; Exit.</source>
        <translation>Die Desktop-Sitzung endet: Quillonwave speichert und beendet sich wie bei Datei &gt; Beenden.</translation>
    </message>
    <message>
        <source>The debug log could not be opened: %1</source>
        <translation>Das Debug-Protokoll konnte nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>Reading %1…</source>
        <translation>%1 wird gelesen …</translation>
    </message>
    <message>
        <source>Now playing: from Settings &gt; Titles</source>
        <translation>Jetzt läuft: aus Einstellungen &gt; Titel</translation>
    </message>
</context>
<context>
    <name>kestrelux::gui::ProcessingEditor</name>
    <message>
        <source>Sound:</source>
        <translation>Klang:</translation>
    </message>
    <message>
        <source>Light — gentle, keeps the dynamics</source>
        <translation>Leicht — sanft, erhält die Dynamik</translation>
    </message>
    <message>
        <source>Normal — right for most stations</source>
        <translation>Normal — richtig für die meisten Sender</translation>
    </message>
    <message>
        <source>Loud — dense and punchy</source>
        <translation>Laut — dicht und druckvoll</translation>
    </message>
    <message>
        <source>Radio — full and even, with the multiband compressor</source>
        <translation>Radio — voll und gleichmäßig, mit dem Mehrband-Kompressor</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Eigene</translation>
    </message>
    <message>
        <source>Show details</source>
        <translation>Details zeigen</translation>
    </message>
    <message>
        <source>In this order: high-pass, leveler, multiband compressor, compressor, limiter.</source>
        <translation>In dieser Reihenfolge: Hochpass, Pegelausgleich, Mehrband-Kompressor, Kompressor, Limiter.</translation>
    </message>
    <message>
        <source> Hz</source>
        <translation> Hz</translation>
    </message>
    <message>
        <source> dB</source>
        <translation> dB</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>:1</source>
        <translation>:1</translation>
    </message>
    <message>
        <source>High-pass filter</source>
        <translation>Hochpassfilter</translation>
    </message>
    <message>
        <source>Removes rumble and pops below the cutoff. Harmless for music.</source>
        <translation>Entfernt Rumpeln und Ploppen unterhalb der Grenzfrequenz. Für Musik unbedenklich.</translation>
    </message>
    <message>
        <source>Cutoff:</source>
        <translation>Grenzfrequenz:</translation>
    </message>
    <message>
        <source>Leveler</source>
        <translation>Pegelausgleich</translation>
    </message>
    <message>
        <source>Slowly brings the volume to the target: quiet speakers and songs become audible, loud ones come down. Holds still during silence.</source>
        <translation>Bringt die Lautstärke langsam auf das Ziel: leise Sprecher und Titel werden hörbar, laute leiser. In der Stille bleibt er stehen.</translation>
    </message>
    <message>
        <source>Target level:</source>
        <translation>Zielpegel:</translation>
    </message>
    <message>
        <source>Maximum boost:</source>
        <translation>Höchste Anhebung:</translation>
    </message>
    <message>
        <source>Multiband compressor</source>
        <translation>Mehrband-Kompressor</translation>
    </message>
    <message>
        <source>Evens out the low, middle and high tones each on their own, so a heavy bass does not push the voice and the highs down. Gives the full, even sound of a radio station.</source>
        <translation>Gleicht tiefe, mittlere und hohe Töne jeweils für sich aus, damit ein schwerer Bass Stimme und Höhen nicht herunterdrückt. Ergibt den vollen, gleichmäßigen Klang eines Radiosenders.</translation>
    </message>
    <message>
        <source>Low up to:</source>
        <translation>Tiefen bis:</translation>
    </message>
    <message>
        <source>High from:</source>
        <translation>Höhen ab:</translation>
    </message>
    <message>
        <source>Threshold low:</source>
        <translation>Schwelle Tiefen:</translation>
    </message>
    <message>
        <source>Threshold middle:</source>
        <translation>Schwelle Mitten:</translation>
    </message>
    <message>
        <source>Threshold high:</source>
        <translation>Schwelle Höhen:</translation>
    </message>
    <message>
        <source>Ratio:</source>
        <translation>Verhältnis:</translation>
    </message>
    <message>
        <source>Make-up gain:</source>
        <translation>Aufholverstärkung:</translation>
    </message>
    <message>
        <source>Compressor</source>
        <translation>Kompressor</translation>
    </message>
    <message>
        <source>Evens out the difference between loud and soft within a song or sentence.</source>
        <translation>Gleicht den Unterschied zwischen laut und leise innerhalb eines Titels oder Satzes aus.</translation>
    </message>
    <message>
        <source>Threshold:</source>
        <translation>Schwelle:</translation>
    </message>
    <message>
        <source>Attack:</source>
        <translation>Ansprechzeit:</translation>
    </message>
    <message>
        <source>Release:</source>
        <translation>Abklingzeit:</translation>
    </message>
    <message>
        <source>Limiter</source>
        <translation>Limiter</translation>
    </message>
    <message>
        <source>A hard ceiling: nothing goes above it, so the stream never clips.</source>
        <translation>Eine harte Obergrenze: nichts geht darüber, so übersteuert der Stream nie.</translation>
    </message>
    <message>
        <source>Ceiling:</source>
        <translation>Obergrenze:</translation>
    </message>
    <message>
        <source>Hide details</source>
        <translation>Details ausblenden</translation>
    </message>
</context>
<context>
    <name>kestrelux::gui::SettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Sender</translation>
    </message>
    <message>
        <source>Sound</source>
        <translation>Klang</translation>
    </message>
    <message>
        <source>Servers</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Titles</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>Schedule</source>
        <translation>Zeitplan</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>Programm</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Station details changed</source>
        <translation>Senderangaben geändert</translation>
    </message>
    <message>
        <source>You changed the station details under Station. Use the new details for all servers too?</source>
        <translation>Sie haben die Senderangaben unter Sender geändert. Die neuen Angaben auch für alle Server verwenden?</translation>
    </message>
    <message>
        <source>Listener statistics</source>
        <translation>Hörerstatistik</translation>
    </message>
    <message>
        <source>%1 has viewer statistics turned on, but no channel or name to look them up with. Quillonwave will show no viewer counts for it. Save anyway?</source>
        <translation>Bei %1 ist die Zuschauerstatistik eingeschaltet, aber es fehlt der Kanal oder Name, unter dem sie abgefragt wird. Quillonwave zeigt dafür keine Zuschauerzahlen. Trotzdem speichern?</translation>
    </message>
    <message>
        <source>What goes on air: the sound card Quillonwave listens to, and how the sound is processed before it goes to your servers and recordings.</source>
        <translation>Was auf Sendung geht: die Soundkarte, der Quillonwave zuhört, und wie der Klang bearbeitet wird, bevor er an Ihre Server und Aufnahmen geht.</translation>
    </message>
    <message>
        <source>Sound card</source>
        <translation>Soundkarte</translation>
    </message>
    <message>
        <source>Default device (loopback)</source>
        <translation>Standardgerät (Loopback)</translation>
    </message>
    <message>
        <source>Input:</source>
        <translation>Eingang:</translation>
    </message>
    <message>
        <source>Loopback records everything your computer plays. Choose your mixer or microphone input to send only that.</source>
        <translation>Loopback nimmt alles auf, was Ihr Computer abspielt. Wählen Sie den Eingang Ihres Mischpults oder Mikrofons, um nur diesen zu senden.</translation>
    </message>
    <message>
        <source>Disconnect after %1 seconds of silence</source>
        <translation>Nach %1 Sekunden Stille trennen</translation>
    </message>
    <message>
        <source>Listeners do not hear a silent stream, for example when your player has stopped or the sound card was unplugged. Quillonwave keeps listening and connects again by itself. A recording goes on.</source>
        <translation>Bei einem stillen Stream hören Hörer nichts, etwa wenn Ihr Player angehalten hat oder die Soundkarte abgezogen wurde. Quillonwave hört weiter zu und verbindet sich von selbst wieder. Eine Aufnahme läuft weiter.</translation>
    </message>
    <message>
        <source>Sound processing (default AGC)</source>
        <translation>Klangbearbeitung (Standard-AGC)</translation>
    </message>
    <message>
        <source>Used by every server that uses the default, and by recordings if you tick that under Recording. A server can have its own: Servers &gt; the server &gt; Sound. Switch it on or off per server with the AGC tick in the main window&apos;s server list.</source>
        <translation>Gilt für jeden Server, der den Standard verwendet, und für Aufnahmen, wenn Sie das unter Aufnahme ankreuzen. Ein Server kann eine eigene haben: Server &gt; der Server &gt; Klang. Schalten Sie sie pro Server mit dem AGC-Häkchen in der Serverliste des Hauptfensters ein oder aus.</translation>
    </message>
    <message>
        <source>Who you are on air. Listeners see this in their player and on the directories of Icecast and Shoutcast.</source>
        <translation>So erscheinen Sie auf Sendung. Hörer sehen das in ihrem Player und in den Verzeichnissen von Icecast und Shoutcast.</translation>
    </message>
    <message>
        <source>e.g. Radio Sunshine</source>
        <translation>z. B. Radio Sonnenschein</translation>
    </message>
    <message>
        <source>Station name:</source>
        <translation>Sendername:</translation>
    </message>
    <message>
        <source>e.g. The best house, all day</source>
        <translation>z. B. Der beste House, den ganzen Tag</translation>
    </message>
    <message>
        <source>Slogan:</source>
        <translation>Slogan:</translation>
    </message>
    <message>
        <source>Website:</source>
        <translation>Website:</translation>
    </message>
    <message>
        <source>e.g. House, Deep house</source>
        <translation>z. B. House, Deep House</translation>
    </message>
    <message>
        <source>Separate the tags with commas, e.g. House, Deep house. Icecast and Shoutcast show them to listeners as the genre.</source>
        <translation>Trennen Sie die Schlagwörter mit Kommas, z. B. House, Deep House. Icecast und Shoutcast zeigen sie Hörern als Genre.</translation>
    </message>
    <message>
        <source>Tags:</source>
        <translation>Schlagwörter:</translation>
    </message>
    <message>
        <source>PNG or JPEG, square works best</source>
        <translation>PNG oder JPEG, quadratisch ist am besten</translation>
    </message>
    <message>
        <source>Shoutcast 2 servers show it as the station artwork (up to 511 KB). The video uses it too, unless the video has its own logo.</source>
        <translation>Shoutcast-2-Server zeigen es als Senderbild (bis 511 KB). Das Video verwendet es auch, außer das Video hat ein eigenes Logo.</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>Logo:</source>
        <translation>Logo:</translation>
    </message>
    <message>
        <source>New servers start with these. Icecast and Shoutcast show them to listeners; the name and slogan also go on the video. Shoutcast 2 also shows the logo.</source>
        <translation>Neue Server beginnen mit diesen Angaben. Icecast und Shoutcast zeigen sie Hörern; Name und Slogan kommen auch ins Video. Shoutcast 2 zeigt auch das Logo.</translation>
    </message>
    <message>
        <source>Listener history</source>
        <translation>Hörerverlauf</translation>
    </message>
    <message>
        <source>Save listener history</source>
        <translation>Hörerverlauf speichern</translation>
    </message>
    <message>
        <source>Every minute Quillonwave records how many people listen to each server, so you can see how a show went. Only while streaming.</source>
        <translation>Jede Minute hält Quillonwave fest, wie viele Menschen jedem Server zuhören, damit Sie sehen, wie eine Sendung lief. Nur während Sie senden.</translation>
    </message>
    <message>
        <source> days</source>
        <translation> Tage</translation>
    </message>
    <message>
        <source>Delete older than:</source>
        <translation>Löschen, wenn älter als:</translation>
    </message>
    <message>
        <source>Listener history...</source>
        <translation>Hörerverlauf...</translation>
    </message>
    <message>
        <source>Listeners in a file</source>
        <translation>Hörer in einer Datei</translation>
    </message>
    <message>
        <source>Write the number of listeners to listeners.txt</source>
        <translation>Die Zahl der Hörer in listeners.txt schreiben</translation>
    </message>
    <message>
        <source>One number in a file, for your website or another program. Which servers are added up, you set per server under Servers.</source>
        <translation>Eine Zahl in einer Datei, für Ihre Website oder ein anderes Programm. Welche Server zusammengezählt werden, legen Sie pro Server unter Server fest.</translation>
    </message>
    <message>
        <source>The folder the file is written to. Quillonwave makes the file listeners.txt in it.</source>
        <translation>Der Ordner, in den die Datei geschrieben wird. Quillonwave legt darin die Datei listeners.txt an.</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>Ordner:</translation>
    </message>
    <message>
        <source>The file holds one number: how many people are listening right now. Nothing is streaming: the file says 0.</source>
        <translation>Die Datei enthält eine Zahl: wie viele Menschen gerade zuhören. Wird nichts gesendet, steht darin 0.</translation>
    </message>
    <message>
        <source>Station logo</source>
        <translation>Senderlogo</translation>
    </message>
    <message>
        <source>Images (*.png *.jpg *.jpeg *.gif *.bmp)</source>
        <translation>Bilder (*.png *.jpg *.jpeg *.gif *.bmp)</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>What viewers see on Mixcloud Live, YouTube, Twitch and other RTMP servers. Every server uses this video, unless you give it its own under Servers &gt; Video.</source>
        <translation>Was Zuschauer auf Mixcloud Live, YouTube, Twitch und anderen RTMP-Servern sehen. Jeder Server verwendet dieses Video, außer Sie geben ihm unter Server &gt; Video ein eigenes.</translation>
    </message>
    <message>
        <source>How Quillonwave itself behaves: language, starting when you log in, hotkeys, retrying a dropped stream and the debug log.</source>
        <translation>Wie sich Quillonwave selbst verhält: Sprache, Start bei der Anmeldung, Tastenkürzel, erneute Versuche nach einem abgebrochenen Stream und das Debug-Protokoll.</translation>
    </message>
    <message>
        <source>Language and format</source>
        <translation>Sprache und Format</translation>
    </message>
    <message>
        <source>Takes effect after restarting Quillonwave.</source>
        <translation>Wirkt nach einem Neustart von Quillonwave.</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>How numbers and dates are written, for example the decimal sign. Takes effect after restarting Quillonwave.</source>
        <translation>Wie Zahlen und Datumsangaben geschrieben werden, zum Beispiel das Dezimalzeichen. Wirkt nach einem Neustart von Quillonwave.</translation>
    </message>
    <message>
        <source>Numbers and dates:</source>
        <translation>Zahlen und Datum:</translation>
    </message>
    <message>
        <source>Starting and the tray</source>
        <translation>Start und Infobereich</translation>
    </message>
    <message>
        <source>Start when I log in</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <source>Starts in the system tray. Servers with &quot;Connect automatically&quot; go on air by themselves.</source>
        <translation>Startet im Infobereich. Server mit „Automatisch verbinden“ gehen von selbst auf Sendung.</translation>
    </message>
    <message>
        <source>Minimize to system tray</source>
        <translation>In den Infobereich minimieren</translation>
    </message>
    <message>
        <source>Tell me when a new version is out</source>
        <translation>Mich benachrichtigen, wenn eine neue Version erscheint</translation>
    </message>
    <message>
        <source>Once a day Quillonwave asks the maker&apos;s web site which version is the newest. Nothing about you or your stream is sent.</source>
        <translation>Einmal am Tag fragt Quillonwave auf der Website des Herstellers nach, welche Version die neueste ist. Über Sie oder Ihren Stream wird nichts gesendet.</translation>
    </message>
    <message>
        <source>Dropped connection</source>
        <translation>Abgebrochene Verbindung</translation>
    </message>
    <message>
        <source>Keep trying with a fixed retry schedule</source>
        <translation>Nach festem Plan weiter versuchen</translation>
    </message>
    <message>
        <source>After a dropped or refused stream: every 5 seconds for 5 minutes, then every 15 minutes for 3 hours, and after that every hour. Off: Quillonwave waits longer after each attempt, up to once a minute.</source>
        <translation>Nach einem abgebrochenen oder abgelehnten Stream: 5 Minuten lang alle 5 Sekunden, dann 3 Stunden lang alle 15 Minuten und danach stündlich. Aus: Quillonwave wartet nach jedem Versuch länger, bis zu einmal pro Minute.</translation>
    </message>
    <message>
        <source>Hotkeys</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>Connect:</source>
        <translation>Verbinden:</translation>
    </message>
    <message>
        <source>Record:</source>
        <translation>Aufnehmen:</translation>
    </message>
    <message>
        <source>These work in every program, also when Quillonwave is in the tray. Use a combination with Ctrl and/or Alt, for example Ctrl+Alt+R, so it does not clash with typing.</source>
        <translation>Sie wirken in jedem Programm, auch wenn Quillonwave im Infobereich ist. Verwenden Sie eine Kombination mit Strg und/oder Alt, zum Beispiel Strg+Alt+R, damit sie sich nicht mit dem Tippen überschneidet.</translation>
    </message>
    <message>
        <source>Troubleshooting</source>
        <translation>Fehlersuche</translation>
    </message>
    <message>
        <source>Keep a debug log</source>
        <translation>Debug-Protokoll führen</translation>
    </message>
    <message>
        <source>Writes what Quillonwave does to %1: connections and what the servers answer, dropped audio or video, titles, and the messages from the log window. Passwords and stream keys never appear in it. Only needed when something goes wrong.</source>
        <translation>Schreibt nach %1, was Quillonwave tut: Verbindungen und was die Server antworten, verlorener Ton oder verlorenes Video, Titel und die Meldungen aus dem Protokollfenster. Passwörter und Stream-Schlüssel erscheinen darin nie. Nur nötig, wenn etwas schiefgeht.</translation>
    </message>
    <message>
        <source>Show log</source>
        <translation>Protokoll zeigen</translation>
    </message>
    <message>
        <source>Crash reports</source>
        <translation>Absturzberichte</translation>
    </message>
    <message>
        <source>Opens the folder with crash reports. Quillonwave saves one there when it stops unexpectedly; nothing is sent by itself.</source>
        <translation>Öffnet den Ordner mit den Absturzberichten. Quillonwave legt dort einen ab, wenn es unerwartet beendet wird; von selbst wird nichts gesendet.</translation>
    </message>
    <message>
        <source>Automatic (system language)</source>
        <translation>Automatisch (Systemsprache)</translation>
    </message>
    <message>
        <source>System: %1</source>
        <translation>System: %1</translation>
    </message>
    <message>
        <source>Example: %1</source>
        <translation>Beispiel: %1</translation>
    </message>
    <message>
        <source>Debug log</source>
        <translation>Debug-Protokoll</translation>
    </message>
    <message>
        <source>There is no debug log yet. Tick the box, click OK, and it appears at:</source>
        <translation>Es gibt noch kein Debug-Protokoll. Setzen Sie das Häkchen, klicken Sie auf OK, und es erscheint hier:</translation>
    </message>
    <message>
        <source> min</source>
        <translation> min</translation>
    </message>
    <message>
        <source>Record to disk</source>
        <translation>Auf Festplatte aufnehmen</translation>
    </message>
    <message>
        <source>Where</source>
        <translation>Wo</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>Dateiname:</translation>
    </message>
    <message>
        <source>Placeholders: %Y %m %d %H %M %S %artist% %title% %station% %ext%</source>
        <translation>Platzhalter: %Y %m %d %H %M %S %artist% %title% %station% %ext%</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>Bitrate:</source>
        <translation>Bitrate:</translation>
    </message>
    <message>
        <source>Split into files</source>
        <translation>In Dateien aufteilen</translation>
    </message>
    <message>
        <source>New file:</source>
        <translation>Neue Datei:</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>One file for the whole recording.</source>
        <translation>Eine Datei für die ganze Aufnahme.</translation>
    </message>
    <message>
        <source>After a set time:</source>
        <translation>Nach fester Zeit:</translation>
    </message>
    <message>
        <source>A new file each time this much time has passed since the file began.</source>
        <translation>Jedes Mal eine neue Datei, wenn so viel Zeit seit dem Beginn der Datei vergangen ist.</translation>
    </message>
    <message>
        <source>For each new title</source>
        <translation>Bei jedem neuen Titel</translation>
    </message>
    <message>
        <source>A new file as soon as a new title comes in: a song, but also a jingle or the news. The file starts at the moment the title arrives.</source>
        <translation>Eine neue Datei, sobald ein neuer Titel kommt: ein Lied, aber auch ein Jingle oder die Nachrichten. Die Datei beginnt in dem Moment, in dem der Titel eintrifft.</translation>
    </message>
    <message>
        <source>Every hour, on the hour</source>
        <translation>Jede Stunde, zur vollen Stunde</translation>
    </message>
    <message>
        <source>A new file exactly on the hour, by the clock of this computer, also in the middle of a song.</source>
        <translation>Eine neue Datei genau zur vollen Stunde, nach der Uhr dieses Computers, auch mitten in einem Lied.</translation>
    </message>
    <message>
        <source>Every hour, at the first new title around the hour</source>
        <translation>Jede Stunde, beim ersten neuen Titel um die volle Stunde</translation>
    </message>
    <message>
        <source>Within the time window around each whole hour, a new file starts at the first new title, once per hour. If no title comes in, the file is split at the end of the window.</source>
        <translation>Im Zeitfenster um jede volle Stunde beginnt beim ersten neuen Titel eine neue Datei, einmal pro Stunde. Kommt kein Titel, wird die Datei am Ende des Fensters geteilt.</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>before to</source>
        <translation>vor bis</translation>
    </message>
    <message>
        <source>after the hour</source>
        <translation>nach der vollen Stunde</translation>
    </message>
    <message>
        <source>Time window:</source>
        <translation>Zeitfenster:</translation>
    </message>
    <message>
        <source>Any new title</source>
        <translation>Jeder neue Titel</translation>
    </message>
    <message>
        <source>Optional. Only split at a title that contains this text, for example News. Upper and lower case do not matter. Empty: the first new title in the window.</source>
        <translation>Optional. Nur bei einem Titel teilen, der diesen Text enthält, zum Beispiel Nachrichten. Groß- und Kleinschreibung spielen keine Rolle. Leer: der erste neue Titel im Fenster.</translation>
    </message>
    <message>
        <source>Only at the title:</source>
        <translation>Nur beim Titel:</translation>
    </message>
    <message>
        <source>Extra</source>
        <translation>Extras</translation>
    </message>
    <message>
        <source>Save a tracklist next to the recording</source>
        <translation>Eine Titelliste neben der Aufnahme speichern</translation>
    </message>
    <message>
        <source>A text file with everything that was on air, with times. Written in the recording folder when you recorded; never when you only streamed.</source>
        <translation>Eine Textdatei mit allem, was auf Sendung war, mit Uhrzeiten. Wird in den Aufnahmeordner geschrieben, wenn Sie aufgenommen haben; nie, wenn Sie nur gestreamt haben.</translation>
    </message>
    <message>
        <source>Apply the default AGC to recordings</source>
        <translation>Die Standard-AGC auf Aufnahmen anwenden</translation>
    </message>
    <message>
        <source>Off: the recording is exactly what comes in, unprocessed.</source>
        <translation>Aus: Die Aufnahme ist genau das, was hereinkommt, unbearbeitet.</translation>
    </message>
    <message>
        <source>Folder for recordings</source>
        <translation>Ordner für Aufnahmen</translation>
    </message>
    <message>
        <source>Quillonwave starts recording and/or streaming when a block begins, and stops what it started when the block ends. Streaming goes to the checked servers. Something you started yourself is never stopped by the schedule. A block may run past midnight.</source>
        <translation>Quillonwave beginnt mit Aufnahme und/oder Streaming, wenn ein Block beginnt, und beendet, was es gestartet hat, wenn der Block endet. Gestreamt wird an die angehakten Server. Was Sie selbst gestartet haben, beendet der Zeitplan nie. Ein Block darf über Mitternacht laufen.</translation>
    </message>
    <message>
        <source>On</source>
        <translation>An</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>Stream</source>
        <translation>Stream</translation>
    </message>
    <message>
        <source>Mo</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>Tu</source>
        <translation>Di</translation>
    </message>
    <message>
        <source>We</source>
        <translation>Mi</translation>
    </message>
    <message>
        <source>Th</source>
        <translation>Do</translation>
    </message>
    <message>
        <source>Fr</source>
        <translation>Fr</translation>
    </message>
    <message>
        <source>Sa</source>
        <translation>Sa</translation>
    </message>
    <message>
        <source>Su</source>
        <translation>So</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>Minuten</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>New block</source>
        <translation>Neuer Block</translation>
    </message>
    <message>
        <source>Quillonwave sends the song that is playing to your servers, the video and the tracklist. Choose where it gets the titles from.</source>
        <translation>Quillonwave sendet das laufende Lied an Ihre Server, das Video und die Titelliste. Wählen Sie, woher es die Titel bekommt.</translation>
    </message>
    <message>
        <source>I type them in the main window</source>
        <translation>Ich tippe sie im Hauptfenster ein</translation>
    </message>
    <message>
        <source>A text file that my playout program writes</source>
        <translation>Eine Textdatei, die mein Sendeprogramm schreibt</translation>
    </message>
    <message>
        <source>The window title of a media player</source>
        <translation>Der Fenstertitel eines Medienplayers</translation>
    </message>
    <message>
        <source>My playout program sends them over the network (TCP)</source>
        <translation>Mein Sendeprogramm schickt sie über das Netzwerk (TCP)</translation>
    </message>
    <message>
        <source>Titles come from:</source>
        <translation>Titel kommen von:</translation>
    </message>
    <message>
        <source>for example /home/radio/nowplaying.txt</source>
        <translation>zum Beispiel /home/radio/nowplaying.txt</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>Datei:</translation>
    </message>
    <message>
        <source>Also accept from other computers</source>
        <translation>Auch von anderen Computern annehmen</translation>
    </message>
    <message>
        <source>Off: only this computer can send titles (no firewall question).</source>
        <translation>Aus: Nur dieser Computer kann Titel senden (keine Rückfrage der Firewall).</translation>
    </message>
    <message>
        <source>TCP port:</source>
        <translation>TCP-Port:</translation>
    </message>
    <message>
        <source>Player:</source>
        <translation>Player:</translation>
    </message>
    <message>
        <source>Write the text as your program writes it, with %artist% and %title% where the artist and title are. Also possible: %album%, %cover% (file name of the cover) and %any% (text to skip). Type \n for a new line, for example %artist%\n%title%.</source>
        <translation>Schreiben Sie den Text so, wie Ihr Programm ihn schreibt, mit %artist% und %title% dort, wo Interpret und Titel stehen. Außerdem möglich: %album%, %cover% (Dateiname des Covers) und %any% (Text, der übersprungen wird). Tippen Sie \n für einen Zeilenumbruch, zum Beispiel %artist%\n%title%.</translation>
    </message>
    <message>
        <source>How the title is written:</source>
        <translation>So wird der Titel geschrieben:</translation>
    </message>
    <message>
        <source>Only needed if your program sends just the file name or a relative path</source>
        <translation>Nur nötig, wenn Ihr Programm nur den Dateinamen oder einen relativen Pfad schickt</translation>
    </message>
    <message>
        <source>Where Quillonwave looks for the cover images. Set it to the folder where your playout program keeps its images (for RadioDJ: the Images folder). A full path in the now-playing text is used as it is; a file name or a relative path is searched here first, and then in RadioDJ&apos;s own Images folder.</source>
        <translation>Wo Quillonwave nach den Coverbildern sucht. Stellen Sie den Ordner ein, in dem Ihr Sendeprogramm seine Bilder ablegt (bei RadioDJ: den Ordner Images). Ein vollständiger Pfad im Now-Playing-Text wird so verwendet, wie er ist; ein Dateiname oder relativer Pfad wird zuerst hier gesucht und dann im Ordner Images von RadioDJ.</translation>
    </message>
    <message>
        <source>Cover folder:</source>
        <translation>Cover-Ordner:</translation>
    </message>
    <message>
        <source>Where the covers are kept; for RadioDJ that is the Images folder. Only needed if you keep covers in folders of your own.</source>
        <translation>Wo die Cover liegen; bei RadioDJ ist das der Ordner Images. Nur nötig, wenn Sie Cover in eigenen Ordnern aufbewahren.</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>A title is only sent once it has stayed the same for this long (up to 99,999 ms). Players often show a short in-between title when switching tracks. If a new title comes in while Quillonwave is waiting, the waiting one is skipped and the new one waits the full time.</source>
        <translation>Ein Titel wird erst gesendet, wenn er so lange gleich geblieben ist (bis 99.999 ms). Player zeigen beim Titelwechsel oft kurz einen Zwischentitel. Kommt ein neuer Titel, während Quillonwave wartet, wird der wartende übersprungen, und der neue wartet die volle Zeit.</translation>
    </message>
    <message>
        <source>Wait before sending:</source>
        <translation>Vor dem Senden warten:</translation>
    </message>
    <message>
        <source>Any program</source>
        <translation>Beliebiges Programm</translation>
    </message>
    <message>
        <source>How to set up:</source>
        <translation>So richten Sie es ein:</translation>
    </message>
    <message>
        <source>Send now playing to TuneIn</source>
        <translation>Now Playing an TuneIn senden</translation>
    </message>
    <message>
        <source>TuneIn shows the title and looks up the cover itself from artist, title and album. Get the IDs from your TuneIn broadcaster account.</source>
        <translation>TuneIn zeigt den Titel und sucht das Cover selbst anhand von Interpret, Titel und Album. Die IDs bekommen Sie in Ihrem TuneIn-Broadcaster-Konto.</translation>
    </message>
    <message>
        <source>Station ID:</source>
        <translation>Station-ID:</translation>
    </message>
    <message>
        <source>Partner ID:</source>
        <translation>Partner-ID:</translation>
    </message>
    <message>
        <source>saved — leave empty to keep it</source>
        <translation>gespeichert – leer lassen, um ihn zu behalten</translation>
    </message>
    <message>
        <source>from your TuneIn broadcaster account</source>
        <translation>aus Ihrem TuneIn-Broadcaster-Konto</translation>
    </message>
    <message>
        <source>Partner key:</source>
        <translation>Partner-Schlüssel:</translation>
    </message>
    <message>
        <source>Now playing file</source>
        <translation>Now-Playing-Datei</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>Textdateien (*.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Cover folder</source>
        <translation>Cover-Ordner</translation>
    </message>
    <message>
        <source>Put %artist% and %title% in it where your program writes the artist and the title.</source>
        <translation>Setzen Sie %artist% und %title% dort ein, wo Ihr Programm Interpret und Titel schreibt.</translation>
    </message>
    <message>
        <source>Fits text like: &lt;tt&gt;%1&lt;/tt&gt;</source>
        <translation>Passt auf Text wie: &lt;tt&gt;%1&lt;/tt&gt;</translation>
    </message>
    <message>
        <source>Fits text like: &lt;tt&gt;%1&lt;/tt&gt;&lt;br&gt;Quillonwave then sends: artist &lt;b&gt;%2&lt;/b&gt;, title &lt;b&gt;%3&lt;/b&gt;</source>
        <translation>Passt auf Text wie: &lt;tt&gt;%1&lt;/tt&gt;&lt;br&gt;Quillonwave sendet dann: Interpret &lt;b&gt;%2&lt;/b&gt;, Titel &lt;b&gt;%3&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Quillonwave reads the song from the window title of the player you choose (Spotify, foobar2000, Winamp and others). The player has to be running; minimised is fine.</source>
        <translation>Quillonwave liest das Lied aus dem Fenstertitel des gewählten Players (Spotify, foobar2000, Winamp und andere). Der Player muss laufen; minimiert ist in Ordnung.</translation>
    </message>
    <message>
        <source>&lt;b&gt;RadioDJ, with a text file&lt;/b&gt;&lt;ol&gt;&lt;li&gt;In RadioDJ, open the &lt;i&gt;Metadata Export&lt;/i&gt; plugin and go to the tab &lt;i&gt;File Export&lt;/i&gt;. Choose a file, for example &lt;tt&gt;/home/radio/RadioDJv3/NowPlaying.txt&lt;/tt&gt;, and fill in this template: &lt;tt&gt;ARTIST=$artist$^TITLE=$title$&lt;/tt&gt;&lt;/li&gt;&lt;li&gt;In Quillonwave, choose &lt;i&gt;A text file that my playout program writes&lt;/i&gt; and select the same file.&lt;/li&gt;&lt;li&gt;Play a song in RadioDJ. The title appears in Quillonwave. That is all the title needs.&lt;/li&gt;&lt;/ol&gt;&lt;b&gt;With album and cover&lt;/b&gt;&lt;ol&gt;&lt;li&gt;In RadioDJ, extend the template to &lt;tt&gt;ARTIST=$artist$^TITLE=$title$^ALBUM=$album$^IMAGE=$image$&lt;/tt&gt;.&lt;/li&gt;&lt;li&gt;&lt;i&gt;How the title is written&lt;/i&gt; can stay as it is: Quillonwave recognises this template by itself.&lt;/li&gt;&lt;li&gt;Nothing to do for the cover. When you import an album, RadioDJ saves a picture for every track in its &lt;i&gt;Images&lt;/i&gt; folder, and Quillonwave takes it from there.&lt;/li&gt;&lt;li&gt;Want one picture per album instead of one per track? Then save that picture in a folder inside &lt;i&gt;Images&lt;/i&gt;, for example &lt;tt&gt;Artist/2026 - Cover.jpg&lt;/tt&gt;, and give every track of the album that path as its picture in RadioDJ&apos;s &lt;i&gt;Tracks Manager&lt;/i&gt;. Enter RadioDJ&apos;s &lt;i&gt;Images&lt;/i&gt; folder as &lt;i&gt;Cover folder&lt;/i&gt; here.&lt;/li&gt;&lt;/ol&gt;A cover only goes to a Shoutcast 2 server, and only when &lt;i&gt;Send the cover image with the title&lt;/i&gt; is ticked for that server.</source>
        <translation>&lt;b&gt;RadioDJ, mit einer Textdatei&lt;/b&gt;&lt;ol&gt;&lt;li&gt;Öffnen Sie in RadioDJ das Plugin &lt;i&gt;Metadata Export&lt;/i&gt; und gehen Sie zum Reiter &lt;i&gt;File Export&lt;/i&gt;. Wählen Sie eine Datei, zum Beispiel &lt;tt&gt;/home/radio/RadioDJv3/NowPlaying.txt&lt;/tt&gt;, und tragen Sie diese Vorlage ein: &lt;tt&gt;ARTIST=$artist$^TITLE=$title$&lt;/tt&gt;&lt;/li&gt;&lt;li&gt;Wählen Sie in Quillonwave &lt;i&gt;Eine Textdatei, die mein Sendeprogramm schreibt&lt;/i&gt; und dieselbe Datei.&lt;/li&gt;&lt;li&gt;Spielen Sie in RadioDJ ein Lied ab. Der Titel erscheint in Quillonwave. Mehr braucht der Titel nicht.&lt;/li&gt;&lt;/ol&gt;&lt;b&gt;Mit Album und Cover&lt;/b&gt;&lt;ol&gt;&lt;li&gt;Erweitern Sie in RadioDJ die Vorlage zu &lt;tt&gt;ARTIST=$artist$^TITLE=$title$^ALBUM=$album$^IMAGE=$image$&lt;/tt&gt;.&lt;/li&gt;&lt;li&gt;&lt;i&gt;So wird der Titel geschrieben&lt;/i&gt; kann bleiben, wie es ist: Quillonwave erkennt diese Vorlage von selbst.&lt;/li&gt;&lt;li&gt;Für das Cover ist nichts zu tun. Wenn Sie ein Album importieren, speichert RadioDJ für jeden Titel ein Bild in seinem Ordner &lt;i&gt;Images&lt;/i&gt;, und Quillonwave nimmt es von dort.&lt;/li&gt;&lt;li&gt;Lieber ein Bild pro Album statt eines pro Titel? Dann speichern Sie dieses Bild in einem Ordner innerhalb von &lt;i&gt;Images&lt;/i&gt;, zum Beispiel &lt;tt&gt;Interpret/2026 - Cover.jpg&lt;/tt&gt;, und geben jedem Titel des Albums diesen Pfad als Bild im &lt;i&gt;Tracks Manager&lt;/i&gt; von RadioDJ. Tragen Sie hier den Ordner &lt;i&gt;Images&lt;/i&gt; von RadioDJ als &lt;i&gt;Cover-Ordner&lt;/i&gt; ein.&lt;/li&gt;&lt;/ol&gt;Ein Cover geht nur an einen Shoutcast-2-Server, und nur wenn bei diesem Server &lt;i&gt;Coverbild mit dem Titel senden&lt;/i&gt; angehakt ist.</translation>
    </message>
    <message>
        <source>&lt;b&gt;mAirList&lt;/b&gt;&lt;ol&gt;&lt;li&gt;Config &amp;gt; Logging: add a text file logging.&lt;/li&gt;&lt;li&gt;Choose a file, and as template &lt;tt&gt;%a - %b&lt;/tt&gt; (artist - title).&lt;/li&gt;&lt;li&gt;Here: choose the same file, and write the title as &lt;tt&gt;%artist% - %title%&lt;/tt&gt;.&lt;/li&gt;&lt;/ol&gt;The names of the menus can differ a little between versions.</source>
        <translation>&lt;b&gt;mAirList&lt;/b&gt;&lt;ol&gt;&lt;li&gt;Config &amp;gt; Logging: eine Protokollierung in eine Textdatei hinzufügen.&lt;/li&gt;&lt;li&gt;Eine Datei wählen und als Vorlage &lt;tt&gt;%a - %b&lt;/tt&gt; (Interpret - Titel).&lt;/li&gt;&lt;li&gt;Hier: dieselbe Datei wählen und den Titel als &lt;tt&gt;%artist% - %title%&lt;/tt&gt; schreiben.&lt;/li&gt;&lt;/ol&gt;Die Namen der Menüs können sich zwischen Versionen etwas unterscheiden.</translation>
    </message>
    <message>
        <source>&lt;b&gt;Any program that writes a text file&lt;/b&gt;&lt;br&gt;Most playout and DJ programs (RadioDJ, mAirList, SAM Broadcaster, PlayIt Live, StationPlaylist, ZaraRadio and others) can write the song that is playing to a text file. Look for an option like &lt;i&gt;Now playing&lt;/i&gt;, &lt;i&gt;Text export&lt;/i&gt; or &lt;i&gt;Title to file&lt;/i&gt;.&lt;ol&gt;&lt;li&gt;Let your program write the artist and title to a file, for example &lt;tt&gt;Artist - Title&lt;/tt&gt;.&lt;/li&gt;&lt;li&gt;Here: choose that file.&lt;/li&gt;&lt;li&gt;Write the title the way your program writes it, with &lt;tt&gt;%artist%&lt;/tt&gt; and &lt;tt&gt;%title%&lt;/tt&gt; in place of the artist and title. The example below it shows whether it fits.&lt;/li&gt;&lt;/ol&gt;Quillonwave reads the file again whenever it changes.</source>
        <translation>&lt;b&gt;Jedes Programm, das eine Textdatei schreibt&lt;/b&gt;&lt;br&gt;Die meisten Sende- und DJ-Programme (RadioDJ, mAirList, SAM Broadcaster, PlayIt Live, StationPlaylist, ZaraRadio und andere) können das laufende Lied in eine Textdatei schreiben. Suchen Sie nach einer Option wie &lt;i&gt;Now playing&lt;/i&gt;, &lt;i&gt;Text export&lt;/i&gt; oder &lt;i&gt;Title to file&lt;/i&gt;.&lt;ol&gt;&lt;li&gt;Lassen Sie Ihr Programm Interpret und Titel in eine Datei schreiben, zum Beispiel &lt;tt&gt;Interpret - Titel&lt;/tt&gt;.&lt;/li&gt;&lt;li&gt;Hier: diese Datei wählen.&lt;/li&gt;&lt;li&gt;Schreiben Sie den Titel so, wie Ihr Programm ihn schreibt, mit &lt;tt&gt;%artist%&lt;/tt&gt; und &lt;tt&gt;%title%&lt;/tt&gt; anstelle von Interpret und Titel. Das Beispiel darunter zeigt, ob es passt.&lt;/li&gt;&lt;/ol&gt;Quillonwave liest die Datei jedes Mal neu, wenn sie sich ändert.</translation>
    </message>
    <message>
        <source>&lt;b&gt;RadioDJ, over the network&lt;/b&gt;&lt;ol&gt;&lt;li&gt;In RadioDJ, open the &lt;i&gt;Metadata Export&lt;/i&gt; plugin and go to the tab &lt;i&gt;Network&lt;/i&gt;: choose TCP/IP, address &lt;tt&gt;127.0.0.1&lt;/tt&gt; and the port above.&lt;/li&gt;&lt;li&gt;Fill in this template: &lt;tt&gt;ARTIST=$artist$^TITLE=$title$&lt;/tt&gt; — or the XML template (PAD_1.xml) with &lt;tt&gt;&amp;lt;image&amp;gt;&lt;/tt&gt;.&lt;/li&gt;&lt;/ol&gt;&lt;b&gt;With album and cover&lt;/b&gt;&lt;ol&gt;&lt;li&gt;In RadioDJ, extend the template to &lt;tt&gt;ARTIST=$artist$^TITLE=$title$^ALBUM=$album$^IMAGE=$image$&lt;/tt&gt;.&lt;/li&gt;&lt;li&gt;&lt;i&gt;How the title is written&lt;/i&gt; can stay as it is: Quillonwave recognises this template by itself.&lt;/li&gt;&lt;li&gt;Nothing to do for the cover. When you import an album, RadioDJ saves a picture for every track in its &lt;i&gt;Images&lt;/i&gt; folder, and Quillonwave takes it from there.&lt;/li&gt;&lt;li&gt;Want one picture per album instead of one per track? Then save that picture in a folder inside &lt;i&gt;Images&lt;/i&gt;, for example &lt;tt&gt;Artist/2026 - Cover.jpg&lt;/tt&gt;, and give every track of the album that path as its picture in RadioDJ&apos;s &lt;i&gt;Tracks Manager&lt;/i&gt;. Enter RadioDJ&apos;s &lt;i&gt;Images&lt;/i&gt; folder as &lt;i&gt;Cover folder&lt;/i&gt; here.&lt;/li&gt;&lt;/ol&gt;A cover only goes to a Shoutcast 2 server, and only when &lt;i&gt;Send the cover image with the title&lt;/i&gt; is ticked for that server.</source>
        <translation>&lt;b&gt;RadioDJ, über das Netzwerk&lt;/b&gt;&lt;ol&gt;&lt;li&gt;Öffnen Sie in RadioDJ das Plugin &lt;i&gt;Metadata Export&lt;/i&gt; und gehen Sie zum Reiter &lt;i&gt;Network&lt;/i&gt;: TCP/IP wählen, Adresse &lt;tt&gt;127.0.0.1&lt;/tt&gt; und den Port oben.&lt;/li&gt;&lt;li&gt;Tragen Sie diese Vorlage ein: &lt;tt&gt;ARTIST=$artist$^TITLE=$title$&lt;/tt&gt; – oder die XML-Vorlage (PAD_1.xml) mit &lt;tt&gt;&amp;lt;image&amp;gt;&lt;/tt&gt;.&lt;/li&gt;&lt;/ol&gt;&lt;b&gt;Mit Album und Cover&lt;/b&gt;&lt;ol&gt;&lt;li&gt;Erweitern Sie in RadioDJ die Vorlage zu &lt;tt&gt;ARTIST=$artist$^TITLE=$title$^ALBUM=$album$^IMAGE=$image$&lt;/tt&gt;.&lt;/li&gt;&lt;li&gt;&lt;i&gt;So wird der Titel geschrieben&lt;/i&gt; kann bleiben, wie es ist: Quillonwave erkennt diese Vorlage von selbst.&lt;/li&gt;&lt;li&gt;Für das Cover ist nichts zu tun. Wenn Sie ein Album importieren, speichert RadioDJ für jeden Titel ein Bild in seinem Ordner &lt;i&gt;Images&lt;/i&gt;, und Quillonwave nimmt es von dort.&lt;/li&gt;&lt;li&gt;Lieber ein Bild pro Album statt eines pro Titel? Dann speichern Sie dieses Bild in einem Ordner innerhalb von &lt;i&gt;Images&lt;/i&gt;, zum Beispiel &lt;tt&gt;Interpret/2026 - Cover.jpg&lt;/tt&gt;, und geben jedem Titel des Albums diesen Pfad als Bild im &lt;i&gt;Tracks Manager&lt;/i&gt; von RadioDJ. Tragen Sie hier den Ordner &lt;i&gt;Images&lt;/i&gt; von RadioDJ als &lt;i&gt;Cover-Ordner&lt;/i&gt; ein.&lt;/li&gt;&lt;/ol&gt;Ein Cover geht nur an einen Shoutcast-2-Server, und nur wenn bei diesem Server &lt;i&gt;Coverbild mit dem Titel senden&lt;/i&gt; angehakt ist.</translation>
    </message>
    <message>
        <source>&lt;b&gt;mAirList&lt;/b&gt;&lt;ol&gt;&lt;li&gt;Config &amp;gt; Logging: add a TCP/IP (network) logging to address &lt;tt&gt;127.0.0.1&lt;/tt&gt; and the port above.&lt;/li&gt;&lt;li&gt;As template &lt;tt&gt;%a - %b&lt;/tt&gt; (artist - title).&lt;/li&gt;&lt;li&gt;Here: write the title as &lt;tt&gt;%artist% - %title%&lt;/tt&gt;.&lt;/li&gt;&lt;/ol&gt;The names of the menus can differ a little between versions.</source>
        <translation>&lt;b&gt;mAirList&lt;/b&gt;&lt;ol&gt;&lt;li&gt;Config &amp;gt; Logging: eine TCP/IP-Protokollierung (Netzwerk) an die Adresse &lt;tt&gt;127.0.0.1&lt;/tt&gt; und den Port oben hinzufügen.&lt;/li&gt;&lt;li&gt;Als Vorlage &lt;tt&gt;%a - %b&lt;/tt&gt; (Interpret - Titel).&lt;/li&gt;&lt;li&gt;Hier: den Titel als &lt;tt&gt;%artist% - %title%&lt;/tt&gt; schreiben.&lt;/li&gt;&lt;/ol&gt;Die Namen der Menüs können sich zwischen Versionen etwas unterscheiden.</translation>
    </message>
    <message>
        <source>&lt;b&gt;Any program that sends titles over the network&lt;/b&gt;&lt;br&gt;Let your program send the song that is playing to address &lt;tt&gt;127.0.0.1&lt;/tt&gt; (this computer) and the port above; from another computer, use this computer&apos;s address and tick &lt;i&gt;Also accept from other computers&lt;/i&gt;.&lt;br&gt;Quillonwave recognises &lt;tt&gt;ARTIST=...^TITLE=...&lt;/tt&gt; and XML with &lt;tt&gt;&amp;lt;artist&amp;gt;&lt;/tt&gt; and &lt;tt&gt;&amp;lt;title&amp;gt;&lt;/tt&gt; by itself. For other text, write above how the title is written.</source>
        <translation>&lt;b&gt;Jedes Programm, das Titel über das Netzwerk schickt&lt;/b&gt;&lt;br&gt;Lassen Sie Ihr Programm das laufende Lied an die Adresse &lt;tt&gt;127.0.0.1&lt;/tt&gt; (dieser Computer) und den Port oben schicken; von einem anderen Computer aus verwenden Sie die Adresse dieses Computers und haken &lt;i&gt;Auch von anderen Computern annehmen&lt;/i&gt; an.&lt;br&gt;Quillonwave erkennt &lt;tt&gt;ARTIST=...^TITLE=...&lt;/tt&gt; und XML mit &lt;tt&gt;&amp;lt;artist&amp;gt;&lt;/tt&gt; und &lt;tt&gt;&amp;lt;title&amp;gt;&lt;/tt&gt; von selbst. Für anderen Text schreiben Sie oben, wie der Titel geschrieben wird.</translation>
    </message>
    <message>
        <source>Fill in the stream key first.</source>
        <translation>Tragen Sie zuerst den Streamschlüssel ein.</translation>
    </message>
    <message>
        <source>Fill in the password first.</source>
        <translation>Tragen Sie zuerst das Passwort ein.</translation>
    </message>
    <message>
        <source>Connection works. You can go on air.</source>
        <translation>Die Verbindung funktioniert. Sie können auf Sendung gehen.</translation>
    </message>
    <message>
        <source>Fill in what your stream host gave you. Got a full address? Paste it into &lt;i&gt;Server&lt;/i&gt;.</source>
        <translation>Tragen Sie ein, was Ihnen Ihr Stream-Anbieter gegeben hat. Sie haben eine vollständige Adresse? Fügen Sie sie bei &lt;i&gt;Server&lt;/i&gt; ein.</translation>
    </message>
    <message>
        <source>More options</source>
        <translation>Weitere Optionen</translation>
    </message>
    <message>
        <source>For yourself, e.g. My radio</source>
        <translation>Für Sie selbst, z. B. Mein Radio</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Icecast 2 (most common)</source>
        <translation>Icecast 2 (am häufigsten)</translation>
    </message>
    <message>
        <source>Shoutcast 2</source>
        <translation>Shoutcast 2</translation>
    </message>
    <message>
        <source>Shoutcast 1 (legacy)</source>
        <translation>Shoutcast 1 (veraltet)</translation>
    </message>
    <message>
        <source>RTMP server (Mixcloud, YouTube, Twitch, Facebook, ...)</source>
        <translation>RTMP-Server (Mixcloud, YouTube, Twitch, Facebook, ...)</translation>
    </message>
    <message>
        <source>Not sure? Choose Icecast 2. Your host tells you if it is Shoutcast.
Shoutcast 2 sends titles with album and %1; it needs a Shoutcast 2 server (DNAS 2). Shoutcast 1 works with every Shoutcast server, but sends only the title.
RTMP servers (Mixcloud Live, YouTube Live, Twitch and others) need the server address and the stream key from their dashboard; they get AAC audio and video.</source>
        <translation>Nicht sicher? Wählen Sie Icecast 2. Ihr Anbieter sagt Ihnen, wenn es Shoutcast ist.
Shoutcast 2 sendet Titel mit Album und %1; dafür braucht es einen Shoutcast-2-Server (DNAS 2). Shoutcast 1 funktioniert mit jedem Shoutcast-Server, sendet aber nur den Titel.
RTMP-Server (Mixcloud Live, YouTube Live, Twitch und andere) brauchen die Serveradresse und den Streamschlüssel aus ihrem Dashboard; sie bekommen AAC-Audio und Video.</translation>
    </message>
    <message>
        <source>the cover image</source>
        <translation>Coverbild</translation>
    </message>
    <message>
        <source>Server type:</source>
        <translation>Servertyp:</translation>
    </message>
    <message>
        <source>e.g. radio.example.com, or localhost</source>
        <translation>z. B. radio.example.com oder localhost</translation>
    </message>
    <message>
        <source>The name or IP address of the server. You can also paste the whole address, e.g. http://radio.example.com:8000/live.mp3: Quillonwave fills in the fields.</source>
        <translation>Der Name oder die IP-Adresse des Servers. Sie können auch die ganze Adresse einfügen, z. B. http://radio.example.com:8000/live.mp3: Quillonwave füllt die Felder aus.</translation>
    </message>
    <message>
        <source>The port of the stream, usually 8000; not the port of your control panel. Shoutcast 1: fill in the server port; Quillonwave sends to the port above it by itself.</source>
        <translation>Der Port des Streams, meist 8000; nicht der Port Ihres Control-Panels. Shoutcast 1: Tragen Sie den Serverport ein; Quillonwave sendet von selbst an den Port darüber.</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>The name of your stream on the server, exactly as your host gives it (upper and lower case count). Listeners use http://server:port/mount to listen.</source>
        <translation>Der Name Ihres Streams auf dem Server, genau so, wie Ihr Anbieter ihn angibt (Groß- und Kleinschreibung zählen). Hörer hören über http://server:port/mount zu.</translation>
    </message>
    <message>
        <source>Mount point:</source>
        <translation>Mountpoint:</translation>
    </message>
    <message>
        <source>Almost always &quot;source&quot;, unless your host gave you a DJ account.</source>
        <translation>Fast immer „source“, außer Ihr Anbieter hat Ihnen ein DJ-Konto gegeben.</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Source or DJ password, not the admin password</source>
        <translation>Source- oder DJ-Passwort, nicht das Admin-Passwort</translation>
    </message>
    <message>
        <source>The source password (some hosts call it the DJ or encoder password), not the password of your control panel or the admin password. Saved in the system keyring, not in a file.</source>
        <translation>Das Source-Passwort (manche Anbieter nennen es DJ- oder Encoder-Passwort), nicht das Passwort Ihres Control-Panels oder das Admin-Passwort. Wird im Schlüsselbund des Systems gespeichert, nicht in einer Datei.</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Encrypted connection (SSL/TLS)</source>
        <translation>Verschlüsselte Verbindung (SSL/TLS)</translation>
    </message>
    <message>
        <source>Your provider must support this. Turn it on only if your host says your Icecast server has SSL/TLS (a certificate). Without it the connection fails.</source>
        <translation>Ihr Anbieter muss das unterstützen. Schalten Sie es nur ein, wenn Ihr Anbieter sagt, dass Ihr Icecast-Server SSL/TLS (ein Zertifikat) hat. Ohne das schlägt die Verbindung fehl.</translation>
    </message>
    <message>
        <source>Security:</source>
        <translation>Sicherheit:</translation>
    </message>
    <message>
        <source>Your provider must support this. Turn it on only if your host says this Icecast server has SSL/TLS (a certificate); without it the connection fails.</source>
        <translation>Ihr Anbieter muss das unterstützen. Schalten Sie es nur ein, wenn Ihr Anbieter sagt, dass dieser Icecast-Server SSL/TLS (ein Zertifikat) hat; ohne das schlägt die Verbindung fehl.</translation>
    </message>
    <message>
        <source>rtmp://server/app  or  rtmps://server:443/app</source>
        <translation>rtmp://server/app  oder  rtmps://server:443/app</translation>
    </message>
    <message>
        <source>The server address from your host, without the stream key. rtmps:// is encrypted.</source>
        <translation>Die Serveradresse von Ihrem Anbieter, ohne den Streamschlüssel. rtmps:// ist verschlüsselt.</translation>
    </message>
    <message>
        <source>Stream key:</source>
        <translation>Streamschlüssel:</translation>
    </message>
    <message>
        <source>MP3 — plays everywhere</source>
        <translation>MP3 — läuft überall</translation>
    </message>
    <message>
        <source>Opus — best sound at low bitrates</source>
        <translation>Opus — bester Klang bei niedrigen Bitraten</translation>
    </message>
    <message>
        <source>Ogg Vorbis</source>
        <translation>Ogg Vorbis</translation>
    </message>
    <message>
        <source>AAC</source>
        <translation>AAC</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Mono: left and right mixed together; sounds the same on one speaker, and the bitrate goes further (for example speech at a low bitrate).</source>
        <translation>Mono: links und rechts zusammengemischt; klingt auf einem Lautsprecher gleich, und die Bitrate reicht weiter (zum Beispiel für Sprache bei niedriger Bitrate).</translation>
    </message>
    <message>
        <source>Sample rate:</source>
        <translation>Abtastrate:</translation>
    </message>
    <message>
        <source>Use the default AGC</source>
        <translation>Standard-AGC verwenden</translation>
    </message>
    <message>
        <source>Uncheck to give this server its own sound processing.</source>
        <translation>Häkchen entfernen, um diesem Server eine eigene Klangbearbeitung zu geben.</translation>
    </message>
    <message>
        <source>Set up...</source>
        <translation>Einrichten...</translation>
    </message>
    <message>
        <source>Sound processing just for this server</source>
        <translation>Klangbearbeitung nur für diesen Server</translation>
    </message>
    <message>
        <source>Sound:</source>
        <translation>Klang:</translation>
    </message>
    <message>
        <source>Send video</source>
        <translation>Video senden</translation>
    </message>
    <message>
        <source>Off: audio only.</source>
        <translation>Aus: nur Audio.</translation>
    </message>
    <message>
        <source>Use the default video</source>
        <translation>Standardvideo verwenden</translation>
    </message>
    <message>
        <source>The video from Settings &gt; Video. Uncheck to give this server its own.</source>
        <translation>Das Video aus Einstellungen &gt; Video. Häkchen entfernen, um diesem Server ein eigenes zu geben.</translation>
    </message>
    <message>
        <source>A video just for this server</source>
        <translation>Ein Video nur für diesen Server</translation>
    </message>
    <message>
        <source>Video:</source>
        <translation>Video:</translation>
    </message>
    <message>
        <source>Send the song titles to this server</source>
        <translation>Die Songtitel an diesen Server senden</translation>
    </message>
    <message>
        <source>Listeners see the song that is playing in their player. Where the titles come from: Settings &gt; Titles.</source>
        <translation>Hörer sehen in ihrem Player, welcher Song gerade läuft. Woher die Titel kommen: Einstellungen &gt; Titel.</translation>
    </message>
    <message>
        <source>Titles:</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>Send the cover image with the title</source>
        <translation>Das Coverbild mit dem Titel senden</translation>
    </message>
    <message>
        <source>Shoutcast 2 can show the cover image of the song in the player. Where the covers come from: Settings &gt; Titles.</source>
        <translation>Shoutcast 2 kann das Coverbild des Songs im Player zeigen. Woher die Cover kommen: Einstellungen &gt; Titel.</translation>
    </message>
    <message>
        <source>Cover:</source>
        <translation>Cover:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Who can tell how many people are watching: Mixcloud Live, Twitch or YouTube Live. Twitch and YouTube need their own keys; those fields appear here when you choose them. Mixcloud has no official way to ask for this number, so it works for as long as Mixcloud allows it.</source>
        <translation>Wer sagen kann, wie viele Menschen zuschauen: Mixcloud Live, Twitch oder YouTube Live. Twitch und YouTube brauchen eigene Schlüssel; die Felder dafür erscheinen hier, wenn Sie sie wählen. Mixcloud bietet keinen offiziellen Weg, diese Zahl abzufragen; es funktioniert also nur, solange Mixcloud es zulässt.</translation>
    </message>
    <message>
        <source>Listener statistics:</source>
        <translation>Hörerstatistik:</translation>
    </message>
    <message>
        <source>your Mixcloud name</source>
        <translation>Ihr Mixcloud-Name</translation>
    </message>
    <message>
        <source>Mixcloud name:</source>
        <translation>Mixcloud-Name:</translation>
    </message>
    <message>
        <source>your Twitch channel</source>
        <translation>Ihr Twitch-Kanal</translation>
    </message>
    <message>
        <source>Twitch channel:</source>
        <translation>Twitch-Kanal:</translation>
    </message>
    <message>
        <source>UC... or a video or channel link</source>
        <translation>UC... oder ein Video- oder Kanallink</translation>
    </message>
    <message>
        <source>Your channel or the live broadcast.
A channel link is enough, e.g. youtube.com/@name or youtube.com/channel/UC...
You can also paste the link of the live video.
The number of viewers needs the API key below.</source>
        <translation>Ihr Kanal oder die Live-Übertragung.
Ein Kanallink genügt, z. B. youtube.com/@name oder youtube.com/channel/UC...
Sie können auch den Link des Live-Videos einfügen.
Für die Zuschauerzahl wird der API-Schlüssel unten gebraucht.</translation>
    </message>
    <message>
        <source>YouTube channel or video:</source>
        <translation>YouTube-Kanal oder -Video:</translation>
    </message>
    <message>
        <source>Count this server in listeners.txt</source>
        <translation>Diesen Server in listeners.txt mitzählen</translation>
    </message>
    <message>
        <source>Listeners file:</source>
        <translation>Hörerdatei:</translation>
    </message>
    <message>
        <source>from your Twitch application</source>
        <translation>aus Ihrer Twitch-Anwendung</translation>
    </message>
    <message>
        <source>The Client ID of your own Twitch application.
Register one on dev.twitch.tv: Console &gt; Applications &gt; Register your application.
Needed, together with the secret below, to read the number of viewers.</source>
        <translation>Die Client-ID Ihrer eigenen Twitch-Anwendung.
Registrieren Sie eine auf dev.twitch.tv: Console &gt; Applications &gt; Register your application.
Wird zusammen mit dem Secret unten gebraucht, um die Zuschauerzahl abzufragen.</translation>
    </message>
    <message>
        <source>Twitch Client ID:</source>
        <translation>Twitch-Client-ID:</translation>
    </message>
    <message>
        <source>The Client secret of the same Twitch application.</source>
        <translation>Das Client-Secret derselben Twitch-Anwendung.</translation>
    </message>
    <message>
        <source>Twitch Client secret:</source>
        <translation>Twitch-Client-Secret:</translation>
    </message>
    <message>
        <source>from your Google project</source>
        <translation>aus Ihrem Google-Projekt</translation>
    </message>
    <message>
        <source>How Quillonwave reads the number of viewers.
Make a free key in the Google Cloud console: a new project, then enable &quot;YouTube Data API v3&quot;.
Credentials -&gt; Create credentials -&gt; API key.
Leave Application restrictions on None and restrict the key to YouTube Data API v3.
The key is kept in the system keyring on this computer.</source>
        <translation>Damit fragt Quillonwave die Zuschauerzahl ab.
Erstellen Sie einen kostenlosen Schlüssel in der Google Cloud Console: ein neues Projekt, dann „YouTube Data API v3“ aktivieren.
Anmeldedaten -&gt; Anmeldedaten erstellen -&gt; API-Schlüssel.
Lassen Sie die Anwendungseinschränkungen auf „Keine“ und beschränken Sie den Schlüssel auf YouTube Data API v3.
Der Schlüssel wird im Schlüsselbund des Systems auf diesem Computer aufbewahrt.</translation>
    </message>
    <message>
        <source>YouTube API key:</source>
        <translation>YouTube-API-Schlüssel:</translation>
    </message>
    <message>
        <source>Connect automatically when the program starts</source>
        <translation>Beim Programmstart automatisch verbinden</translation>
    </message>
    <message>
        <source>Together with &quot;Start when I log in&quot; (Settings &gt; Program), this server goes on air by itself after a restart.</source>
        <translation>Zusammen mit „Beim Anmelden starten“ (Einstellungen &gt; Programm) geht dieser Server nach einem Neustart von selbst auf Sendung.</translation>
    </message>
    <message>
        <source>Startup:</source>
        <translation>Start:</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Verbindung testen</translation>
    </message>
    <message>
        <source>Logs in once with these settings and tells you what is wrong, if anything. Nothing goes on air.</source>
        <translation>Meldet sich einmal mit diesen Einstellungen an und sagt Ihnen, was nicht stimmt, falls etwas nicht stimmt. Nichts geht auf Sendung.</translation>
    </message>
    <message>
        <source>Shown to listeners</source>
        <translation>Wird Hörern angezeigt</translation>
    </message>
    <message>
        <source>Genre:</source>
        <translation>Genre:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Beschreibung:</translation>
    </message>
    <message>
        <source>List this stream in public directories</source>
        <translation>Diesen Stream in öffentlichen Verzeichnissen aufführen</translation>
    </message>
    <message>
        <source>Icecast and Shoutcast servers can list your stream in public directories, such as dir.xiph.org or the Shoutcast directory.</source>
        <translation>Icecast- und Shoutcast-Server können Ihren Stream in öffentlichen Verzeichnissen aufführen, etwa auf dir.xiph.org oder im Shoutcast-Verzeichnis.</translation>
    </message>
    <message>
        <source>Variable bitrate (smaller, but some players dislike it)</source>
        <translation>Variable Bitrate (kleiner, aber manche Player mögen das nicht)</translation>
    </message>
    <message>
        <source>Which stream on a Shoutcast 2 server. Leave at 1 if unsure.</source>
        <translation>Welcher Stream auf einem Shoutcast-2-Server. Im Zweifel bei 1 lassen.</translation>
    </message>
    <message>
        <source>Stream ID:</source>
        <translation>Stream-ID:</translation>
    </message>
    <message>
        <source>the source password from your host</source>
        <translation>das Source-Passwort von Ihrem Anbieter</translation>
    </message>
    <message>
        <source>the stream key from your dashboard</source>
        <translation>der Streamschlüssel aus Ihrem Dashboard</translation>
    </message>
    <message>
        <source>Testing...</source>
        <translation>Teste...</translation>
    </message>
    <message>
        <source>Saved in the system keyring, not in a file.</source>
        <translation>Wird im Schlüsselbund des Systems gespeichert, nicht in einer Datei.</translation>
    </message>
    <message>
        <source>Fill in the server address and the stream key from your dashboard (Mixcloud, YouTube, Twitch, ...). The key is saved in the system keyring, not in a file.</source>
        <translation>Tragen Sie die Serveradresse und den Streamschlüssel aus Ihrem Dashboard ein (Mixcloud, YouTube, Twitch, ...). Der Schlüssel wird im Schlüsselbund des Systems gespeichert, nicht in einer Datei.</translation>
    </message>
    <message>
        <source>The stream key or stream name from your host. Mixcloud: on the Mixcloud Live page. YouTube: YouTube Studio &gt; Go live &gt; Stream. Twitch: Creator Dashboard &gt; Settings &gt; Stream.</source>
        <translation>Der Streamschlüssel oder Streamname von Ihrem Anbieter. Mixcloud: auf der Seite Mixcloud Live. YouTube: YouTube Studio &gt; Livestream starten &gt; Stream. Twitch: Creator-Dashboard &gt; Einstellungen &gt; Stream.</translation>
    </message>
    <message>
        <source>Fill in what your stream host gave you. Got a full address? Paste it into &lt;i&gt;Server&lt;/i&gt;. Most mix-ups: use the &lt;b&gt;port of the stream&lt;/b&gt; (often 8000), not that of your control panel, and the &lt;b&gt;source or DJ password&lt;/b&gt;, not the admin password. Then click &lt;i&gt;Test connection&lt;/i&gt;.</source>
        <translation>Tragen Sie ein, was Ihnen Ihr Stream-Anbieter gegeben hat. Sie haben eine vollständige Adresse? Fügen Sie sie bei &lt;i&gt;Server&lt;/i&gt; ein. Häufigste Verwechslungen: Nehmen Sie den &lt;b&gt;Port des Streams&lt;/b&gt; (oft 8000), nicht den Ihres Control-Panels, und das &lt;b&gt;Source- oder DJ-Passwort&lt;/b&gt;, nicht das Admin-Passwort. Klicken Sie dann auf &lt;i&gt;Verbindung testen&lt;/i&gt;.</translation>
    </message>
    <message>
        <source>Shown on the video, unless the video has its own title.</source>
        <translation>Wird im Video angezeigt, außer das Video hat einen eigenen Titel.</translation>
    </message>
    <message>
        <source>Shown to listeners in their player.</source>
        <translation>Wird Hörern in ihrem Player angezeigt.</translation>
    </message>
    <message>
        <source>A Shoutcast 2 server carries MP3, Opus, Vorbis and AAC. Not every player can play Opus or Vorbis, and AAC often does not work in the Shoutcast directory; MP3 works everywhere, and for a low bitrate an Icecast server is the safer choice.</source>
        <translation>Ein Shoutcast-2-Server überträgt MP3, Opus, Vorbis und AAC. Nicht jeder Player spielt Opus oder Vorbis, und AAC funktioniert im Shoutcast-Verzeichnis oft nicht; MP3 funktioniert überall, und für eine niedrige Bitrate ist ein Icecast-Server die sicherere Wahl.</translation>
    </message>
    <message>
        <source>A Shoutcast 1 server only carries MP3.</source>
        <translation>Ein Shoutcast-1-Server überträgt nur MP3.</translation>
    </message>
    <message>
        <source>RTMP carries AAC audio.</source>
        <translation>RTMP überträgt AAC-Audio.</translation>
    </message>
    <message>
        <source>This server&apos;s listeners are added up in listeners.txt (Settings &gt; Station).</source>
        <translation>Die Hörer dieses Servers werden in listeners.txt zusammengezählt (Einstellungen &gt; Sender).</translation>
    </message>
    <message>
        <source>An RTMP server does not tell how many people are listening. Choose Mixcloud Live, Twitch or YouTube Live under Listener statistics first; without one, this number stays unknown.</source>
        <translation>Ein RTMP-Server verrät nicht, wie viele Menschen zuhören. Wählen Sie zuerst Mixcloud Live, Twitch oder YouTube Live unter Hörerstatistik; ohne das bleibt diese Zahl unbekannt.</translation>
    </message>
    <message>
        <source>Counting is off: switch on the listeners.txt file in Settings &gt; Station (and pick a folder) first.</source>
        <translation>Das Zählen ist aus: Schalten Sie zuerst die Datei listeners.txt unter Einstellungen &gt; Sender ein (und wählen Sie einen Ordner).</translation>
    </message>
    <message>
        <source>%1 needs video, so it is always sent.</source>
        <translation>%1 braucht Video, daher wird es immer gesendet.</translation>
    </message>
    <message>
        <source>Opus always works at 48 kHz.</source>
        <translation>Opus arbeitet immer mit 48 kHz.</translation>
    </message>
    <message>
        <source>44.1 kHz is the usual rate for music streams. Quillonwave converts the sound card to this rate.</source>
        <translation>44,1 kHz ist die übliche Rate für Musikstreams. Quillonwave rechnet den Ton der Soundkarte auf diese Rate um.</translation>
    </message>
    <message>
        <source>Sound for %1</source>
        <translation>Klang für %1</translation>
    </message>
    <message>
        <source>Sound processing for this server only. The default AGC in Settings &gt; Sound stays as it is.</source>
        <translation>Klangbearbeitung nur für diesen Server. Die Standard-AGC unter Einstellungen &gt; Klang bleibt, wie sie ist.</translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation>Duplizieren</translation>
    </message>
    <message>
        <source>My radio</source>
        <translation>Mein Radio</translation>
    </message>
    <message>
        <source>Server %1</source>
        <translation>Server %1</translation>
    </message>
    <message>
        <source>Delete server</source>
        <translation>Server löschen</translation>
    </message>
    <message>
        <source>Delete server &quot;%1&quot;? The saved password will also be deleted.</source>
        <translation>Server „%1“ löschen? Das gespeicherte Passwort wird ebenfalls gelöscht.</translation>
    </message>
    <message>
        <source>Video for %1</source>
        <translation>Video für %1</translation>
    </message>
    <message>
        <source>A video for this server only. The default video in Settings &gt; Video stays as it is.</source>
        <translation>Ein Video nur für diesen Server. Das Standardvideo unter Einstellungen &gt; Video bleibt, wie es ist.</translation>
    </message>
    <message>
        <source>The Sample Band</source>
        <translation>Die Beispielband</translation>
    </message>
    <message>
        <source>A Made-Up Song</source>
        <translation>Ein erfundenes Lied</translation>
    </message>
    <message>
        <source>Demo Album</source>
        <translation>Demo-Album</translation>
    </message>
    <message>
        <source>%1 (loopback)</source>
        <translation>%1 (Loopback)</translation>
    </message>
</context>
<context>
    <name>kestrelux::gui::VideoEditor</name>
    <message>
        <source>Now playing: cover, artist and title</source>
        <translation>Jetzt läuft: Cover, Interpret und Titel</translation>
    </message>
    <message>
        <source>My own image instead</source>
        <translation>Stattdessen mein eigenes Bild</translation>
    </message>
    <message>
        <source>Background:</source>
        <translation>Hintergrund:</translation>
    </message>
    <message>
        <source>Image for the video</source>
        <translation>Bild für das Video</translation>
    </message>
    <message>
        <source>Fills the whole video (960 x 540), exactly as it is: nothing goes on top. Put your logo and text in the image itself.</source>
        <translation>Füllt das ganze Video (960 x 540), genau so, wie es ist: nichts kommt darüber. Setzen Sie Logo und Text in das Bild selbst.</translation>
    </message>
    <message>
        <source>Logo</source>
        <translation>Logo</translation>
    </message>
    <message>
        <source>Shown top right. A PNG with a transparent background looks best.</source>
        <translation>Oben rechts gezeigt. Ein PNG mit durchsichtigem Hintergrund sieht am besten aus.</translation>
    </message>
    <message>
        <source>Logo:</source>
        <translation>Logo:</translation>
    </message>
    <message>
        <source>Title:</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>Slogan:</source>
        <translation>Slogan:</translation>
    </message>
    <message>
        <source>Equalizer that moves with the music</source>
        <translation>Equalizer, der sich mit der Musik bewegt</translation>
    </message>
    <message>
        <source> kbit/s</source>
        <translation> kbit/s</translation>
    </message>
    <message>
        <source>2500 kbit/s is plenty. More only helps with a busy background image, and needs a faster upload.</source>
        <translation>2500 kbit/s reichen gut. Mehr hilft nur bei einem unruhigen Hintergrundbild und braucht einen schnelleren Upload.</translation>
    </message>
    <message>
        <source>Video bitrate:</source>
        <translation>Video-Bitrate:</translation>
    </message>
    <message>
        <source>Preview:</source>
        <translation>Vorschau:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>Images (*.png *.jpg *.jpeg *.bmp *.gif);;All files (*)</source>
        <translation>Bilder (*.png *.jpg *.jpeg *.bmp *.gif);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>empty: the station logo</source>
        <translation>leer: das Senderlogo</translation>
    </message>
    <message>
        <source>empty: the station name of the server</source>
        <translation>leer: der Sendername des Servers</translation>
    </message>
    <message>
        <source>optional</source>
        <translation>optional</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>Interpret</translation>
    </message>
    <message>
        <source>Title of the song</source>
        <translation>Titel des Songs</translation>
    </message>
    <message>
        <source>Album</source>
        <translation>Album</translation>
    </message>
</context>
<context>
    <name>kestrelux::gui::VuMeterWidget</name>
    <message>
        <source>Level meter</source>
        <translation>Pegelanzeige</translation>
    </message>
</context>
</TS>
