<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Message</name>
    <message>
        <source>Cannot create the recording folder: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The recording disk is too full to start a recording.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The recording encoder could not start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open %1 for writing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The recording encoder gave an error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only %1 free on the recording disk. Recording has stopped and the file was closed cleanly.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The recording disk is running low: %1 free.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The recording disk is running low: %1 free, enough for about %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The header of %1 could not be completed: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing to %1 failed. Is the disk full?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No audio backend available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open the audio device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The audio input was lost (code %1). Sending silence until it is back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The audio input is back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording stopped: %1</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video: encoding failed (0x%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>curl_easy_init failed (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no connection to %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>could not build the request (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no response (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sending failed (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>could not send the request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no answer from the server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server sent its audio stream instead of a status page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not an HTTP answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no viewer statistics chosen for this server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no listener count in %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the Icecast status page for this mount point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the status page answered HTTP %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>this server type has no listener count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no listener count for stream %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no listener count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>/admin.cgi (with the password)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no Mixcloud user name for this server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mixcloud answered HTTP %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mixcloud is not live (it can also return the last show)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Twitch answered HTTP %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Twitch answered HTTP %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no Twitch access token in the answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fill in the Twitch Client ID and secret in Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no Twitch channel for this server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the Twitch token was refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the Twitch channel is not live</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>YouTube answered HTTP %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no YouTube channel found for that name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fill in the YouTube API key in Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no YouTube channel or video for this server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no video found for this YouTube channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>this YouTube video is not live</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the address names no laut.fm station</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>laut.fm answered HTTP %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the answer of laut.fm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing answers on port %1 of %2. Shoutcast 1 sends to the port above the server port (%3 + 1). So fill in the server port your host gave you, not the one above it. Or is this a Shoutcast 2 server? Then choose Shoutcast 2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing answers on port %1 of the server. Shoutcast 1 sends to the port above the server port (%3 + 1). So fill in the server port your host gave you, not the one above it. Or is this a Shoutcast 2 server? Then choose Shoutcast 2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing answers on port %1 of %2. Check the port: it is the port of the stream (often 8000), not the port of your control panel or website. Also check that your server is running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing answers on port %1 of the server. Check the port: it is the port of the stream (often 8000), not the port of your control panel or website. Also check that your server is running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server has no stream with ID %1. Check the stream ID (under More) with your host; the first stream is 1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server does not accept this bitrate. Your host probably allows a lower one; choose that under Bitrate.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wrong user name or password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The user name is almost always &quot;source&quot; (you have &quot;%1&quot;), unless your host gave you a DJ account.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server rejected the password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Got a DJ account from your host? Many hosts want it as name:password in the password field.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server does not know mount point %1. Check its name with your host; upper and lower case count.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This does not answer like an Icecast server. Is it a Shoutcast server? Then choose Shoutcast 2 (or Shoutcast 1) as the server type. Also check the port.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This does not answer like a Shoutcast 1 server. Is it Icecast or Shoutcast 2? Check the server type and the port.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This does not answer like a Shoutcast 2 server. Is it Icecast, or an older Shoutcast? Then choose Icecast 2 or Shoutcast 1 as the server type. Also check the port.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use the source password (some hosts call it the DJ or encoder password), not the password of your control panel or the admin password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection failed. Check the server address and the stream key.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not every provider offers SSL/TLS on the stream. Ask your host, or turn &quot;Encrypted connection (SSL/TLS)&quot; off and connect without it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The encrypted (SSL/TLS) connection did not work: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server &quot;%1&quot; not found. Check the spelling. Fill in only the server name (for example radio.example.com), without http:// and without a port or path; those have their own fields.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No answer from %2 on port %1. Check the server address and the port. A firewall (yours, or your network&apos;s) may also block the connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No answer from the server on port %1. Check the server address and the port. A firewall (yours, or your network&apos;s) may also block the connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The login works, but mount point %1 is busy or refuses this stream. Is something else still streaming to it, such as the AutoDJ of your host or another encoder? Stop that first. Otherwise check the name of the mount point and which format and bitrate your host allows.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The login works, but another source is already streaming to this stream. Is the AutoDJ of your host or another encoder still on? Stop that first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server closed the connection. Check the server type, the port and the password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection failed. Check the server type, the address, the port and the password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection dropped during login.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not accept the login request.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No response from the server to the login request.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not respond with HTTP. Is this an Icecast server?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server rejected the credentials for %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mountpoint %1 is already in use, or the format is not accepted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server responded with HTTP %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection to the server was lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no server address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no connection for the title update (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no encrypted connection for the title update (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the connection dropped while sending the title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no answer from the server to the title update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server refused the password for title updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server answered HTTP %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server did not take the title: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot resolve %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to %1:%2 failed: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not connected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS is not available on this system: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server&apos;s certificate is not accepted: it is %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server closed the connection during the TLS handshake. Does this server speak TLS on this port?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No answer from the server during the TLS handshake.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection dropped during the TLS handshake.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The TLS handshake failed: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>made out for a different server name (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>issued by an authority that this computer does not trust (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server does not speak TLS on this port (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>expired or not yet valid (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server and this computer have no encryption method in common (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>revoked (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not meant for a server (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server stopped the stream%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server stopped the stream%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server closed the connection right after publishing. This usually means the stream key is wrong.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No stream key is set.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>live titles do not go over RTMP; they appear on the video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection dropped during the RTMP handshake.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not speak RTMP version 3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server closed the connection during the RTMP handshake. Check the server address and port.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No RTMP handshake from the server. Check the server address and port.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection dropped while logging in to %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not answer the RTMP login correctly.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 refused the connection (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 refused the connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected answer from %1 to the login.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection dropped while releasing the stream.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection dropped while publishing (FCPublish).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection dropped while creating the stream.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection dropped while checking bandwidth.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server refused to create the stream.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not answer createStream correctly.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection dropped while publishing to %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not answer publish correctly.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mixcloud refused the stream. Check the stream key (and that you have Mixcloud Pro).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 refused the stream. Check the stream key.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 refused the stream key. Check the key in the server settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mixcloud refused the stream (no Mixcloud Pro, or another stream is already live?).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 refused the stream (is another stream already live with this key?).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 [%2]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The AAC encoder produced an invalid frame.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The AAC stream has no frame boundaries.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address is empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown scheme &apos;%1&apos;; only http, https, rtmp and rtmps are supported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid port number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No server name in the address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Shoutcast server rejected the password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not answer like a Shoutcast server (&quot;%1&quot;). Check the port and server type.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port 65535 has no source port above it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (Shoutcast source port %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No response from the Shoutcast server to the login.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection dropped while sending the stream headers.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection to the Shoutcast server was lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no connection to port %1 for the title update (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server answered HTTP %1 to the title update (admin.cgi on port %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retrying in %1 min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retrying in %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2, encrypted)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The stream encoder could not start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The stream encoder could not restart.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The stream encoder gave an error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stream stopped.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to %1:%2 (Shoutcast source port)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to %1:%2 (Shoutcast 2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting to %1:%2%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Still no connection after %1 attempts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Station logo not found: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cover not found: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Station logo too large for Shoutcast 2 (more than 511 KB): %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cover too large for Shoutcast 2 (more than 511 KB): %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Station logo is not a JPEG, PNG, GIF or BMP image: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cover is not a JPEG, PNG, GIF or BMP image: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shoutcast 2: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Titles and covers go along with the stream.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Titles arrive at the server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title not accepted: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Shoutcast 2 answer to %1 (%2). Is this a Shoutcast 2 server, on the right port? For a Shoutcast 1 server, choose Shoutcast 1 as the server type.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Shoutcast 2 answer to %1 (%2). Trying again. If this keeps happening, check that it is a Shoutcast 2 server on the right port.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shoutcast 2 sends titles with the stream</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no answer in time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the connection broke</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server closed the connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an answer that is not Shoutcast 2: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a damaged Shoutcast 2 message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection dropped while sending %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected answer from the server to %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the cipher request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server refused the Shoutcast 2 login (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server does not know stream ID %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server refused the login (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the stream type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the bitrate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the buffer size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the message size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the station name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the genre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the homepage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the public flag</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server refused %1 (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the start of the stream</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another source is already streaming to this stream ID.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The server did not start the stream (%1).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
